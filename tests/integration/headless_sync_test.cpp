// OrvaneV2 --sync as a function: item choice, dry run, exit codes, the installation lock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/HeadlessSync.h"
#include "config/InstallationLock.h"
#include "config/Win1252.h"
#include "run/log/RunSummary.h"
#include "support/SyncFixture.h"

using namespace orvane;
using orvane::test::SyncFixture;

namespace {

// Both streams are kept as text beside the exit code, so that a failing expectation can print what
// the run said.
struct Outcome {
    int code;
    std::string out, err;
};

// Calls the sync in-process on the fixture's directory, so settings and database rows must be in
// place before the call. An empty item list leaves the choice to the run; named items are the
// caller's own choice.
Outcome sync(SyncFixture& fx, std::vector<std::string> items = {}, bool dryRun = false,
             bool pipelined = true) {
    app::SyncOptions options;
    options.configDir = fx.dir;
    options.items = std::move(items);
    options.dryRun = dryRun;
    options.pipelined = pipelined;
    std::ostringstream out, err;
    int code = app::runHeadlessSync(options, out, err);
    return {code, out.str(), err.str()};
}

// The query answers with text ending in a newline, such as "6\n"; stoi stops at the newline.
int units(SyncFixture& fx) {
    return std::stoi(fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora"));
}

// Contracts: module 10 carries the managing units; client 1 has it for `year`.
void contract(SyncFixture& fx, int year) {
    // Both flags enter the catalogue, but contract 5 carries only module 10. Item 1 (module 10) is
    // therefore contracted, while item 2 (module 20) is known and not contracted. The ids are
    // fixed, so call this once per fixture.
    fx.central->exec(
        "INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (1, 1, 'Estrutura');"
        "INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (1, 1, 1, 'flunidadegestora', "
        "'Unidades Gestoras'), (2, 1, 2, 'flvinculorecurso', 'Vínculos');"
        "INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (1, 10), (2, 20);"
        "INSERT INTO shhelpdesk.tbcontrato VALUES (5, 1, " +
        std::to_string(year) + "); INSERT INTO shhelpdesk.tbmodulocontrato VALUES (5, 10);");
}

std::string hex(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: a signed char above 0x7F would give a negative index. The byte
    // 0xDA gives 13 and 10, written "da", the lower-case form PostgreSQL's encode(..., 'hex')
    // returns.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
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
    // Stops the test here if the list is empty, because the next lines index items[0].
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
    // The first flag is not in the catalogue at all; the second is there, but under the module the
    // contract lacks. Both end with the same exit code.
    EXPECT_EQ(sync(fx, {"flnada"}).code, app::kSyncUsage) << "an unknown flag";
    EXPECT_EQ(sync(fx, {"flvinculorecurso"}).code, app::kSyncUsage) << "a flag not contracted";
    // Must come before the accepted run below, which fills the same database.
    EXPECT_EQ(units(fx), 0);
    EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncOk);
    EXPECT_EQ(units(fx), 6);
}

TEST(HeadlessSync, DryRunConnectsAndReportsButWritesNothing) {
    SyncFixture fx;
    // With "M" the named items are accepted although this test sets up no contract, unlike the "A"
    // runs that check them against the contracts.
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "M");
    Outcome o = sync(fx, {"flunidadegestora", "flfechamentomensal"}, true);
    EXPECT_EQ(o.code, app::kSyncOk) << o.out << o.err;
    EXPECT_NE(o.out.find("UniUniGestor, variante IPM"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("versão publicada 352"), std::string::npos) << o.out;
    EXPECT_EQ(units(fx), 0);
    // The central database must stay untouched too, not only the client's units.
    EXPECT_EQ(fx.central->query("SELECT count(*) FROM shsincronizacao.tbmonitorasincronizacao"),
              "0\n");
}

TEST(HeadlessSync, ExitCodesTellWhatHappened) {
    {
        SyncFixture fx;
        // The value begins with a valid year, so a parser that stops at the first non-digit would
        // read 2024 and let it through.
        fx.ini->write("CONFIGURACOES", "ANO_SINCRONIZACAO_CONTABIL", "2024; drop table x");
        EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncUsage) << "a year pasted into SQL";
    }
    {
        SyncFixture fx;
        // The dry run reports 352 as the published version; a registered 360 is higher, and the
        // run must stop before it writes units.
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
        // The setting is well formed but names a database that does not exist, so the result is a
        // failed run and not a usage error.
        fx.setEnciphered("CONEXAO ORIGEM", "DATABASE", "nao_existe");
        EXPECT_EQ(sync(fx, {"flunidadegestora"}).code, app::kSyncFailed);
    }
}

TEST(HeadlessSync, ASecondRunOfTheSameInstallationIsBusy) {
    SyncFixture fx;
    // A named object keeps the lock for the whole test; a temporary would be gone before the sync
    // starts. Declared after the fixture, it is also destroyed before it.
    config::InstallationLock running(fx.dir);  // as a desktop run holding the installation
    ASSERT_TRUE(running.acquired());
    Outcome o = sync(fx, {"flunidadegestora"});
    EXPECT_EQ(o.code, app::kSyncBusy);
    EXPECT_EQ(units(fx), 0);
}

TEST(HeadlessSync, UnreadableContractsFailTheRunBeforeAnyItemAndTheErrorStaysInItsLog) {
    SyncFixture fx;
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "A");
    contract(fx, 2024);
    // With the table gone the contracts query fails, which must not be taken for a client without
    // contracts, where the query works and finds no rows.
    fx.central->exec("ALTER TABLE shhelpdesk.tbcontrato RENAME TO tbcontrato_fora");
    // The contracts are needed on both paths: to pick the items when none are named, and to check
    // those that are.
    const std::vector<std::vector<std::string>> choices = {{}, {"flunidadegestora"}};
    for (const auto& items : choices) {
        Outcome o = sync(fx, items);
        EXPECT_EQ(o.code, app::kSyncFailed) << o.out << o.err;
        EXPECT_EQ(units(fx), 0) << "an item ran without the contracts";
        const std::string log = fx.logText();
        const auto opening = log.find("Início do Processo de Sincronização");
        const auto error = log.find("Erro ao consultar os itens contratados. ");
        // The npos tests are needed: npos is the largest value, so a missing error line would
        // otherwise count as coming after the opening.
        EXPECT_TRUE(opening != std::string::npos && error != std::string::npos && error > opening)
            << "the error line must be in this run's log, after its opening:\n"
            << log;
        EXPECT_EQ(run::readRunSummary(fx.dir / "LogExecucao.resumo").outcome,
                  run::RunOutcome::Failed);
    }
    EXPECT_EQ(fx.central->query("SELECT count(*) FROM shsincronizacao.tbmonitorasincronizacao"),
              "0\n");
    Outcome dry = sync(fx, {}, true);
    EXPECT_EQ(dry.code, app::kSyncFailed) << dry.out;
    EXPECT_NE(dry.err.find("Erro ao consultar os itens contratados"), std::string::npos) << dry.err;
}

TEST(HeadlessSync, ValuesTheSettingsTableRefusesStopTheRunBeforeTheLogIsEmptied) {
    SyncFixture fx;
    const std::string previous = "01/01/2024 10:00:00: linha da execução anterior\r\n";
    struct Case {
        const char* key;
        const char* value;
    };
    // Each value breaks its own key's rule; the client code, for example, has 20 digits and
    // exceeds a signed 64-bit integer.
    for (const Case& c :
         {Case{"ANO_SINCRONIZACAO_CONTABIL", "0000"}, Case{"CODIGOCLIENTE", "12345678901234567890"},
          Case{"MES_SINCRONIZACAO_CONTABIL", "00"}, Case{"ID_EMPRESA", "02"},
          Case{"FL_ITEM_SINCRONIZACAO", "X"}, Case{"TEMPO_LIMITE_LEITURA_ORIGEM", "0"},
          Case{"TEMPO_LIMITE_BLOQUEIO", "dez"}}) {
        const std::string kept = fx.ini->read("CONFIGURACOES", c.key);
        fx.ini->write("CONFIGURACOES", c.key, c.value);
        // The temporary stream truncates the file and closes at the end of this statement, so the
        // text is on disk before the run. Binary mode keeps "\r\n" as it is, and the log's
        // encoding is Windows-1252.
        std::ofstream(fx.logPath(), std::ios::binary) << *config::utf8ToCp1252(previous);
        Outcome o = sync(fx, {"flunidadegestora"});
        EXPECT_EQ(o.code, app::kSyncUsage) << c.key << "=" << c.value << ": " << o.err;
        EXPECT_NE(o.err.find(c.key), std::string::npos) << o.err;
        EXPECT_EQ(fx.logText(), previous) << c.key << "=" << c.value;
        // Restores the setting so that the next pass has a single bad value and its error can only
        // name that key.
        fx.ini->write("CONFIGURACOES", c.key, kept);
    }
    EXPECT_EQ(units(fx), 0);
    EXPECT_EQ(fx.central->query("SELECT count(*) FROM shsincronizacao.tbmonitorasincronizacao"),
              "0\n");
}

// A SQL_ASCII client database holds Windows-1252: a name with characters outside it is refused
// with its error line, never stored with '?' in their place; the other names go in as before.
TEST(HeadlessSync, ASqlAsciiClientRefusesRowsItCannotHoldAndKeepsTheRest) {
    SyncFixture fx;
    fx.client =
        std::make_unique<test::PgDatabase>("client", std::vector<std::string>{"schema/client.sql"},
                                           "ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'");
    // The new database has its own name, so both the installation's settings and the central
    // client row must point to it.
    fx.setEnciphered("CONEXAO DESTINO", "DATABASECLIENTE", fx.client->name());
    fx.central->exec("UPDATE shsistema.tbcliente SET dsdatabase = '" + fx.client->name() + "'");
    // Adds unit 7, named through row 16, to the six units the source already gives: six inserted
    // and one failed below.
    fx.source->exec(
        "INSERT INTO wun.tbunico VALUES (16, 'Fundo Ω 😀 基金');"
        "INSERT INTO wun.tbcliente VALUES (7, 16, 3);");
    for (bool pipelined : {true, false}) {
        // Empties the table so that the second pass inserts the six units again instead of finding
        // them present.
        fx.client->exec("DELETE FROM shcontabil.tbunidadegestora");
        Outcome o = sync(fx, {"flunidadegestora"}, false, pipelined);
        EXPECT_EQ(o.code, app::kSyncFailed) << "pipelined " << pipelined << o.out << o.err;
        run::RunSummary summary = run::readRunSummary(fx.dir / "LogExecucao.resumo");
        ASSERT_EQ(summary.items.size(), 1u);
        EXPECT_EQ(summary.items[0].inserted, 6);
        EXPECT_EQ(summary.items[0].failed, 1);
        const std::string log = fx.logText();
        EXPECT_NE(log.find("Erro ao sincronizar as Unidades Gestoras. "), std::string::npos) << log;
        // Each character outside Windows-1252 appears as its code point, one mark per character:
        // the emoji is four bytes in UTF-8 but gives only <U+1F600>.
        EXPECT_NE(log.find("'FUNDO <U+03A9> <U+1F600> <U+57FA><U+91D1>'"), std::string::npos)
            << "the error line must carry the original value:\n"
            << log;
        EXPECT_EQ(fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora WHERE "
                                   "cdunidadegestora = 7 OR nmunidadegestora LIKE '%?%'"),
                  "0\n");
        // Compares the raw stored bytes, since SQL_ASCII converts nothing: "SAÚDE" must be
        // 5341da4445, with Ú as the single byte da and not the UTF-8 pair c39a.
        EXPECT_EQ(fx.client->query("SELECT encode(convert_to(nmunidadegestora, 'SQL_ASCII'), "
                                   "'hex') FROM shcontabil.tbunidadegestora WHERE "
                                   "cdunidadegestora = 3"),
                  hex(*config::utf8ToCp1252("FUNDO MUNICIPAL DE SAÚDE")) + "\n")
            << "a name Windows-1252 holds is stored in it, as before";
    }
}
