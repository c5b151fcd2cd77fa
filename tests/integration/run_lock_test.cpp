// One client database, one run at a time: the run's lock on the datacenter server, whichever
// installation or machine starts the run, and the table lock an item's transaction takes on the
// tables it replaces, so another writer waits instead of interleaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessSync.h"
#include "db/Backend.h"
#include "db/ProDatConexa.h"
#include "entities/Units.h"
#include "run/driver/ProManSincro.h"
#include "run/log/LogExecucao.h"
#include "support/PgScratch.h"
#include "support/ProgramRun.h"
#include "support/RecordingUi.h"
#include "support/SyncFixture.h"

using namespace orvane;
using namespace orvane::test;
namespace fs = std::filesystem;

namespace {

// The run lock's key as the documents give it: this namespace and the client code.
const char* const kRunLockNamespace = "1330795077";
const char* const kBusyLine = "Outra sincronização do cliente 1 já está em andamento";

// The budget structure, the appropriations and their initial forecast, on the IPM fixture.
const std::vector<std::string> kForecastChain = {
    "flunidadegestora", "flvinculorecurso", "florgao",          "flunidade",
    "flfuncao",         "flsubfuncao",      "flprograma",       "flprojetoatividade",
    "flplanodespesa",   "fldespesa",        "flprevisaodespesa"};

int headless(SyncFixture& fx, const std::vector<std::string>& items, std::string* err = nullptr) {
    app::SyncOptions options;
    options.configDir = fx.dir;
    options.items = items;
    std::ostringstream out, errors;
    const int code = app::runHeadlessSync(options, out, errors);
    if (err)
        *err = errors.str();
    return code;
}

std::string monitorRows(const SyncFixture& fx) {
    return fx.central->query("SELECT count(*) FROM shsincronizacao.tbmonitorasincronizacao");
}

// Calls `onRow` once, at the first row the frame shows.
struct FirstRowUi : RecordingUi {
    std::function<void()> onRow;
    void setRowCaption(const std::string& text) override {
        if (text.empty() || !onRow)
            return;
        std::function<void()> once = std::move(onRow);
        onRow = nullptr;
        once();
    }
};

}  // namespace

TEST(RunLock, ARunEndsAtOnceAndWritesNothingWhileAnotherRunHoldsItsClientDatabase) {
    struct Case {
        const char* what;
        const char* heldCode;  // the client code the other session holds the lock for
        bool busy;
    };
    const Case cases[] = {
        {"another run of the same client", "1", true},
        {"a run of another client code", "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncFixture fx;
        std::unique_ptr<db::Backend> other = db::openBackend(postgresParams(fx.client->name()));
        other->query(
            std::string("SELECT pg_advisory_lock(") + kRunLockNamespace + ", " + c.heldCode + ")",
            {});
        std::string err;
        const int code = headless(fx, {"flunidadegestora"}, &err);
        const std::string units =
            fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora");
        if (c.busy) {
            EXPECT_EQ(code, app::kSyncBusy) << err << fx.logText();
            EXPECT_NE(fx.logText().find(kBusyLine), std::string::npos) << fx.logText();
            EXPECT_EQ(units, "0\n");
            EXPECT_EQ(monitorRows(fx), "0\n") << "a run that did not happen has no monitor row";
        } else {
            EXPECT_EQ(code, app::kSyncOk) << err << fx.logText();
            EXPECT_EQ(units, "6\n");
        }
        other.reset();  // the other run ends: the server drops its lock with its connection
        EXPECT_EQ(headless(fx, {"flunidadegestora"}, &err), app::kSyncOk) << err << fx.logText();
        EXPECT_EQ(fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora"), "6\n");
    }
}

// Two installations (two configuration folders, the same source, central and client databases)
// started together: one copies the year, the other ends at once as busy. Both wait for a source
// table the forecast reads, so they meet however fast each one starts.
TEST(RunLock, TwoInstallationsStartedTogetherOnOneClientDatabaseCopyTheYearOnce) {
    SyncFixture fx;
    std::string err;
    ASSERT_EQ(headless(fx, kForecastChain, &err), app::kSyncOk) << err << fx.logText();
    const auto forecast = [&fx] {
        return fx.client->query(
            "SELECT iddespesa || '|' || vlprevisto FROM shcontabil.tbdespesaprevista ORDER BY "
            "iddespesa, vlprevisto");
    };
    const std::string once = forecast();
    ASSERT_EQ(std::count(once.begin(), once.end(), '\n'), 3) << once;

    ScratchFolder second, outFirst, outSecond;
    fs::copy_file(fx.dir / "Config.ini", second.dir / "Config.ini");
    std::unique_ptr<db::Backend> source = db::openBackend(postgresParams(fx.source->name()));
    source->execute("BEGIN", {});
    source->execute("LOCK TABLE wpl.tbdotacao IN ACCESS EXCLUSIVE MODE", {});

    const auto start = [](const fs::path& folder, const fs::path& outputs) {
        return startProgram({ORVANE_V2_BINARY, "--config-dir", folder.string(), "--sync", "--items",
                             "flprevisaodespesa"},
                            outputs);
    };
    const pid_t first = start(fx.dir, outFirst.dir);
    const pid_t other = start(second.dir, outSecond.dir);
    const std::string waiting =
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname IN ('" +
        fx.source->name() + "', '" + fx.client->name() + "')";
    const bool met = waitFor(
        [&] {
            return programEnded(first) || programEnded(other) ||
                   std::stoi(fx.central->query(waiting)) >= 2;
        },
        std::chrono::seconds(60));
    source->execute("COMMIT", {});
    const ProgramResult a = finishProgram(first, outFirst.dir);
    const ProgramResult b = finishProgram(other, outSecond.dir);

    EXPECT_TRUE(met) << "the two runs never met";
    EXPECT_EQ((std::multiset<int>{a.code, b.code}), (std::multiset<int>{0, 5}))
        << "first: " << a.err << "\nsecond: " << b.err;
    const ProgramResult& busy = a.code == 5 ? a : b;
    EXPECT_NE(busy.err.find(kBusyLine), std::string::npos) << busy.err;
    EXPECT_EQ(forecast(), once) << "the year's forecast as one run leaves it";
    EXPECT_EQ(monitorRows(fx), "2\n") << "the first run alone and the one of the two that ran";
}

// While an item replaces its year, a writer of another session cannot take even the lock an
// insert takes on the tables its clearing empties; readers still see the previous year.
TEST(RunLock, AnItemThatReplacesItsYearKeepsOtherWritersOutOfItsTablesUntilItEnds) {
    SyncFixture fx;
    fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (11, 1, 'PREFEITURA', 'P', 1), "
        "(12, 2, 'CÂMARA', 'C', 1), (13, 3, 'FUNDO', 'F', 1)");
    db::TTelDatConexa dm;
    FirstRowUi ui;
    run::ExecutionLog log(fx.logPath());
    ui.items = {"flrestosapagar"};
    const auto go = [&] {
        run::RunDriver driver(*fx.ini, dm, log, ui, entities::findUnit, {});
        driver.setStartupState("1", "postgresql");
        return driver.Run().outcome;
    };
    ASSERT_EQ(go(), run::RunResult::Success) << fx.logText();
    const std::string payables = fx.client->query("SELECT count(*) FROM shcontabil.tbrestoapagar");

    const std::vector<std::string> tables = {"shcontabil.tbrestoapagar",
                                             "shcontabil.tbmovimentorestoapagar"};
    const auto writerGetsIn = [&fx](const std::string& table) {
        try {
            fx.client->exec("BEGIN; LOCK TABLE " + table + " IN ROW EXCLUSIVE MODE NOWAIT; COMMIT");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    std::vector<bool> during;
    std::string seen;
    ui.onRow = [&] {
        for (const std::string& table : tables)
            during.push_back(writerGetsIn(table));
        seen = fx.client->query("SELECT count(*) FROM shcontabil.tbrestoapagar");
    };
    ASSERT_EQ(go(), run::RunResult::Success) << fx.logText();

    ASSERT_EQ(during.size(), tables.size()) << "the item showed no row";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_FALSE(during[i]) << tables[i] << ": another writer got in while it was replaced";
        EXPECT_TRUE(writerGetsIn(tables[i])) << tables[i] << ": still locked after the item";
    }
    EXPECT_EQ(seen, payables) << "a reader is not kept out and sees the previous year";
}
