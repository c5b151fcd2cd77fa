// OrvaneV2 --sync as a function: item choice, dry run, exit codes, the installation lock.
#include <gtest/gtest.h>

#include <sstream>

#include "app/HeadlessSync.h"
#include "config/InstallationLock.h"
#include "run/log/RunSummary.h"
#include "support/SyncFixture.h"

using namespace orvane;
using orvane::test::SyncFixture;

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

Outcome sync(SyncFixture& fx, std::vector<std::string> items = {}, bool dryRun = false) {
    app::SyncOptions options;
    options.configDir = fx.dir;
    options.items = std::move(items);
    options.dryRun = dryRun;
    std::ostringstream out, err;
    int code = app::runHeadlessSync(options, out, err);
    return {code, out.str(), err.str()};
}

int units(SyncFixture& fx) {
    return std::stoi(fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora"));
}

// Contracts: module 10 carries the managing units; client 1 has it for `year`.
void contract(SyncFixture& fx, int year) {
    fx.central->exec(
        "INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (1, 1, 'Estrutura');"
        "INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (1, 1, 1, 'flunidadegestora', "
        "'Unidades Gestoras'), (2, 1, 2, 'flvinculorecurso', 'Vínculos');"
        "INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (1, 10), (2, 20);"
        "INSERT INTO shhelpdesk.tbcontrato VALUES (5, 1, " +
        std::to_string(year) + "); INSERT INTO shhelpdesk.tbmodulocontrato VALUES (5, 10);");
}

}  // namespace

TEST(HeadlessSync, RunsTheContractedItemsOfTheYearBeforeAndWritesTheSummary) {
    SyncFixture fx;
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "A");
    contract(fx, 2023);  // the run's year is 2024
    Outcome o = sync(fx);
    EXPECT_EQ(o.code, app::kSyncOk) << o.err << fx.logText();
    EXPECT_EQ(units(fx), 6);
    EXPECT_NE(o.out.find("Unidades Gestoras"), std::string::npos) << o.out;
    run::RunSummary summary = run::readRunSummary(fx.dir / "LogExecucao.resumo");
    ASSERT_EQ(summary.items.size(), 1u) << "only the contracted item must run";
    EXPECT_EQ(summary.items[0].flag, "flunidadegestora");
    EXPECT_EQ(summary.items[0].inserted, 6);
    EXPECT_EQ(summary.outcome, run::RunOutcome::Succeeded);
}

TEST(HeadlessSync, AClientWithoutContractsHasNothingToDo) {
    SyncFixture fx;
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "A");
    Outcome o = sync(fx);
    EXPECT_EQ(o.code, app::kSyncNothingToDo) << o.err;
    EXPECT_NE(fx.logText().find("Nenhum item selecionado para sincronização!"), std::string::npos)
        << "an unattended run writes its boxes to the log:\n"
        << fx.logText();
    EXPECT_EQ(units(fx), 0);
}

TEST(HeadlessSync, ChosenItemsAreCheckedAgainstTheCatalogue) {
    SyncFixture fx;
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "A");
    contract(fx, 2024);
    EXPECT_EQ(sync(fx, {"flnada"}).code, app::kSyncUsage) << "an unknown flag";
    EXPECT_EQ(sync(fx, {"flvinculorecurso"}).code, app::kSyncUsage) << "a flag not contracted";
    EXPECT_EQ(units(fx), 0);
    EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncOk);
    EXPECT_EQ(units(fx), 6);
}

TEST(HeadlessSync, DryRunConnectsAndReportsButWritesNothing) {
    SyncFixture fx;
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "M");
    Outcome o = sync(fx, {"flunidadegestora", "flfechamentomensal"}, true);
    EXPECT_EQ(o.code, app::kSyncOk) << o.out << o.err;
    EXPECT_NE(o.out.find("UniUniGestor, variante IPM"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("versão publicada 352"), std::string::npos) << o.out;
    EXPECT_EQ(units(fx), 0);
    EXPECT_EQ(fx.central->query("SELECT count(*) FROM shsincronizacao.tbmonitorasincronizacao"),
              "0\n");
}

TEST(HeadlessSync, ExitCodesTellWhatHappened) {
    {
        SyncFixture fx;
        fx.ini->write("CONFIGURACOES", "ANO_SINCRONIZACAO_CONTABIL", "2024; drop table x");
        EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncUsage) << "a year pasted into SQL";
    }
    {
        SyncFixture fx;
        fx.central->exec(
            "INSERT INTO shsincronizacao.tbversaosincronizador (cdversao) VALUES (360)");
        Outcome o = sync(fx, {"flunidadegestora"});
        EXPECT_EQ(o.code, app::kSyncNewerVersion);
        EXPECT_NE(o.err.find("360"), std::string::npos)
            << "the message names the version: " << o.err;
        EXPECT_EQ(units(fx), 0);
    }
    {
        SyncFixture fx;
        fx.setEnciphered("CONEXAO ORIGEM", "DATABASE", "nao_existe");
        EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncFailed);
    }
}

TEST(HeadlessSync, ASecondRunOfTheSameInstallationIsBusy) {
    SyncFixture fx;
    config::InstallationLock running(fx.dir);  // as a desktop run holding the installation
    ASSERT_TRUE(running.acquired());
    Outcome o = sync(fx, {"flunidadegestora"});
    EXPECT_EQ(o.code, app::kSyncBusy);
    EXPECT_EQ(units(fx), 0);
}
