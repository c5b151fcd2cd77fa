// The write path of an item against the real test PostgreSQL server: prepared pipelined rows,
// an item that clears its period replacing it in one transaction, the measuring mode as the
// reference, and what a lost connection or a crashed server leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "run/entity/EntityEngine.h"
#include "run/log/LogExecucao.h"
#include "support/ItemOutcome.h"
#include "support/LogText.h"
#include "support/PgFixture.h"
#include "support/PgScratch.h"
#include "support/RecordingUi.h"
#include "support/TestEnv.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Calls `onRow` with the number of each row the frame shows, so a test can break things
// half way through an item.
struct RowWatchingUi : test::RecordingUi {
    std::function<void(long long)> onRow;
    long long rows = 0;
    void setRowCaption(const std::string& text) override {
        if (!text.empty() && onRow)
            onRow(++rows);
    }
};

using Outcome = test::ItemOutcome;

// A source table `src` (cd, nm, mes) and a client table `tbperiodo` whose key is (ano, cd) and
// whose nm holds at most 10 characters: a longer name is a failing row, a repeated code a row
// already present.
class Item {
  public:
    Item() {
        source_.exec("CREATE TABLE src (cd int, nm text, mes int)");
        client_.exec(
            "CREATE TABLE tbperiodo (ano int, mes int, cd int, nm varchar(10), "
            "PRIMARY KEY (ano, cd))");
        connect();
        fs::create_directories(dir_);
        settings_.ano = "2024";
        settings_.mes = "1";
    }
    ~Item() { fs::remove_all(dir_); }

    // Source rows 1..count named "N<cd>", a failing name at every position in `failing`
    // and a repeat of the previous code at every position in `repeated` (1-based).
    void fillSource(int count, const std::vector<int>& failing = {},
                    const std::vector<int>& repeated = {}) {
        std::ostringstream sql;
        sql << "TRUNCATE src; INSERT INTO src SELECT g, 'N' || g, 1 + g % 12 FROM "
               "generate_series(1, "
            << count << ") g;";
        for (int at : failing)
            sql << "UPDATE src SET nm = 'NOME LONGO DEMAIS " << at << "' WHERE cd = " << at << ";";
        for (int at : repeated)
            sql << "UPDATE src SET cd = " << at - 1 << " WHERE cd = " << at << ";";
        source_.exec(sql.str());
    }

    run::Variant variant(bool clears) const {
        run::Variant v;
        v.empresa = 2;
        v.caption = "Sincronizando o período...";
        v.errorPrefix = "Erro ao sincronizar o período. ";
        if (clears)
            v.clearing = run::Clearing{
                "Erro ao limpar o período. ", {[](const run::RunSettings& s) {
                    return "DELETE FROM tbperiodo WHERE ano = " + s.ano + " AND mes >= " + s.mes;
                }}};
        v.query = [](const run::RunSettings&) {
            return std::string("SELECT cd, nm, mes FROM src ORDER BY cd, nm");
        };
        v.statement = "INSERT INTO tbperiodo (ano, mes, cd, nm) VALUES (2024, $1, $2, $3)";
        v.params = {run::col("mes"), run::col("cd"), run::col("nm")};
        v.codeColumn = "cd";
        return v;
    }

    Outcome run(const run::Variant& v, bool pipelined = true) {
        return test::runItem(v, settings_, dm, ui, dir_ / "LogExecucao.log", pipelined);
    }

    // Every row of the client table, ordered.
    std::string table() const {
        return client_.query(
            "SELECT ano || '|' || mes || '|' || cd || '|' || nm FROM tbperiodo ORDER BY cd");
    }
    // The log without its times, which differ between runs.
    std::string log() const { return test::logWithoutTimes(dir_ / "LogExecucao.log"); }
    void clearLog() { fs::remove(dir_ / "LogExecucao.log"); }
    void execOnClient(const std::string& sql) const { client_.exec(sql); }
    void resetClient() { client_.exec("TRUNCATE tbperiodo"); }
    std::string clientBackendPid() {
        return std::string(
            dm.ZCnxDestino.backend().query("SELECT pg_backend_pid()", {}).value(0, 0));
    }
    void connect() {
        dm.ZCnxOrigem.close();
        dm.ZCnxDestino.close();
        dm.ZCnxOrigem.params() = test::postgresParams(source_.name());
        dm.ZCnxOrigem.open();
        dm.ZCnxDestino.params() = test::postgresParams(client_.name());
        dm.ZCnxDestino.open();
    }

    db::TTelDatConexa dm;
    RowWatchingUi ui;

  private:
    test::PgDatabase source_{"wp_source", {}};
    test::PgDatabase client_{"wp_client", {}};
    fs::path dir_ = fs::temp_directory_path() / ("orvane-wp-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    run::RunSettings settings_;
};

using test::count;

const char* const kOldPeriod = "2024|1|1|ANTIGO\n2024|2|2|ANTIGO\n2024|3|3|ANTIGO\n";

// A previous load of the period in the client table.
void withOldPeriod(const Item& item) {
    item.execOnClient(
        "INSERT INTO tbperiodo VALUES (2024, 1, 1, 'ANTIGO'), (2024, 2, 2, 'ANTIGO'), "
        "(2024, 3, 3, 'ANTIGO')");
}

// The client table after the same item ran from start to end without trouble.
std::string uninterrupted(bool clears, int rows) {
    Item item;
    withOldPeriod(item);
    item.fillSource(rows);
    EXPECT_TRUE(item.run(item.variant(clears)).ok);
    return item.table();
}

}  // namespace

TEST(WritePath, AClearingItemThatFailsLeavesItsPeriodAsItWasAndASuccessReplacesIt) {
    Item item;
    withOldPeriod(item);
    item.fillSource(5, {3});

    Outcome failed = item.run(item.variant(true));
    EXPECT_FALSE(failed.ok) << "the third row of five failed";
    EXPECT_EQ(item.table(), kOldPeriod) << "a failed reload must leave the period as it was";
    const std::string log = item.log();
    EXPECT_EQ(count(log, "Erro ao sincronizar o período. "), 1u) << log;
    EXPECT_EQ(count(log, "Parâmetros: '4', '3', 'NOME LONGO DEMAIS 3'"), 1u)
        << "the failing row is logged once with its values:\n"
        << log;
    EXPECT_EQ(failed.stats.failed, 1);
    EXPECT_EQ(failed.stats.inserted, 4) << "every other row was still tried";

    item.fillSource(5);
    Outcome replaced = item.run(item.variant(true));
    EXPECT_TRUE(replaced.ok) << item.log();
    EXPECT_EQ(item.table(), "2024|2|1|N1\n2024|3|2|N2\n2024|4|3|N3\n2024|5|4|N4\n2024|6|5|N5\n");
}

// The measuring mode runs one statement at a time and is the reference for every row's
// outcome: the fast path must log, count and (where it keeps rows) write exactly the same.
TEST(WritePath, EveryRowHasTheSameOutcomeOnTheFastPathAsOneByOne) {
    struct Case {
        const char* what;
        bool clears;
        std::vector<int> failing;
        std::vector<int> repeated;
    };
    const Case cases[] = {
        {"insert-only, repeats and failures", false, {2, 700, 701, 2999}, {10, 11, 1500, 3000}},
        {"clearing, repeats only", true, {}, {1, 5, 6, 7, 2048, 2049, 3000}},
        {"clearing, repeats and failures", true, {1, 64, 65, 1000, 2999}, {3, 66, 1001, 2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item item;
        item.fillSource(3000, c.failing, c.repeated);
        item.execOnClient("INSERT INTO tbperiodo VALUES (2024, 1, 1500, 'ANTIGO')");

        Outcome reference = item.run(item.variant(c.clears), false);
        const std::string referenceTable = item.table();
        const std::string referenceLog = item.log();
        item.resetClient();
        item.clearLog();
        item.execOnClient("INSERT INTO tbperiodo VALUES (2024, 1, 1500, 'ANTIGO')");
        const std::string before = item.table();

        Outcome fast = item.run(item.variant(c.clears), true);
        EXPECT_EQ(fast.ok, reference.ok);
        EXPECT_EQ(fast.ok, c.failing.empty());
        EXPECT_EQ(item.log(), referenceLog);
        EXPECT_EQ(fast.stats.inserted, reference.stats.inserted);
        EXPECT_EQ(fast.stats.present, reference.stats.present);
        EXPECT_EQ(fast.stats.failed, reference.stats.failed);
        EXPECT_EQ(fast.stats.failed, static_cast<long long>(c.failing.size()));
        if (c.clears && !c.failing.empty())
            EXPECT_EQ(item.table(), before) << "a failed reload keeps the period as it was";
        else
            EXPECT_EQ(item.table(), referenceTable);
    }
}

TEST(WritePath, AnItemThatStopsAtItsFirstFailedRowCommitsNothingAfterIt) {
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "fast path" : "one by one");
        Item item;
        item.fillSource(1000, {300, 600}, {100});
        run::Variant v = item.variant(false);
        v.stopAtFirstFailure = true;
        Outcome out = item.run(v, pipelined);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(item.table().find("|301|"), std::string::npos)
            << "a row after the failure went in";
        EXPECT_NE(item.table().find("|299|N299\n"), std::string::npos) << "a row before it is lost";
        EXPECT_EQ(out.stats.inserted, 298) << "rows 1..299 less the repeated code 99";
        EXPECT_EQ(out.stats.present, 1);
        EXPECT_EQ(count(item.log(), "Erro ao sincronizar o período. "), 1u) << item.log();
    }
}

TEST(WritePath, ARowStatementThatDoesNotPrepareFailsTheItemWithoutWritingARow) {
    for (bool clears : {false, true}) {
        Item item;
        item.execOnClient("INSERT INTO tbperiodo VALUES (2024, 1, 1, 'ANTIGO')");
        item.fillSource(10);
        run::Variant v = item.variant(clears);
        v.statement = "INSERT INTO tbperiodo (ano, mes, cd, nm, nada) VALUES (2024, $1, $2, $3, 1)";
        Outcome out = item.run(v);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(item.table(), "2024|1|1|ANTIGO\n");
        const std::string log = item.log();
        EXPECT_NE(log.find("Erro ao sincronizar o período. "), std::string::npos) << log;
        EXPECT_NE(log.find("\"nada\""), std::string::npos) << "the server's message:\n" << log;
        EXPECT_NE(log.find(" Sql:INSERT INTO tbperiodo (ano, mes, cd, nm, nada)"),
                  std::string::npos)
            << log;
    }
}

// The client connection is cut (a terminated backend) or the datacenter server stops as in a
// crash (immediate shutdown: commits it had not yet written are gone) in the middle of an
// item. The item ends at once with the driver's message, not one error line per remaining
// row; a clearing item's period is as it was; the next run ends as if nothing had happened.
TEST(WritePath, AnItemCutOffMidWayEndsAtOnceAndTheNextRunRepairsIt) {
    struct Trouble {
        const char* what;
        long long atRow;
        bool crash;
    };
    for (const Trouble& trouble :
         {Trouble{"connection terminated", 3000, false}, Trouble{"server crashed", 5000, true}}) {
        for (bool clears : {true, false}) {
            SCOPED_TRACE(std::string(trouble.what) +
                         (clears ? ", clearing item" : ", insert-only"));
            Item item;
            withOldPeriod(item);
            item.fillSource(8000);
            const std::string pid = item.clientBackendPid();
            item.ui.onRow = [&](long long row) {
                if (row != trouble.atRow)
                    return;
                if (trouble.crash)
                    test::crashPostgresServer();
                else
                    test::PgDatabase("wp_admin", {})
                        .exec("SELECT pg_terminate_backend(" + pid + ")");
            };
            Outcome broken = item.run(item.variant(clears));
            EXPECT_FALSE(broken.ok);
            EXPECT_FALSE(broken.error.empty()) << "the driver's message ends the item";
            EXPECT_EQ(count(item.log(), "Erro ao sincronizar o período. "), 0u)
                << "a lost connection is not one error line per row:\n"
                << item.log().substr(0, 2000);
            if (clears) {
                EXPECT_EQ(item.table(), kOldPeriod);
            }

            item.ui.onRow = nullptr;
            item.connect();
            Outcome again = item.run(item.variant(clears));
            EXPECT_TRUE(again.ok) << item.log().substr(0, 2000);
            EXPECT_EQ(item.table(), uninterrupted(clears, 8000));
        }
    }
}
