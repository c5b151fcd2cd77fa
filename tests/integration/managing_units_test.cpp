// The managing-units item for every source system, end to end through the run driver: real
// PostgreSQL, ODBC, MariaDB and Firebird sources, and the replay source for SQL Server and
// Oracle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entities/Units.h"
#include "support/ItemInstallation.h"
#include "support/TestEnv.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Opens the item's error line; the third run counts its occurrences to prove that one row was
// refused.
const char* const kPrefix = "Erro ao sincronizar as Unidades Gestoras. ";

// The managing units in the client database, by code: code|name|type|user.
std::string rows(const ItemInstallation& r) {
    // In PostgreSQL, joining a null with || makes the whole line null, so the columns that may be
    // null get a marker. An empty type letter stays visible as "||" and differs from <null>.
    return r.fx.client->query(
        "SELECT cdunidadegestora || '|' || coalesce(nmunidadegestora, '<null>') || '|' || "
        "coalesce(fltipounidadegestora, '<null>') || '|' || idusuariolog "
        "FROM shcontabil.tbunidadegestora ORDER BY cdunidadegestora");
}

struct SystemCase {
    const char* system;
    // A function and not a ready source, so a database is set up when its case runs, not while the
    // table of cases is built.
    std::function<std::unique_ptr<SourceDatabase>()> make;
    int presentCode;             // already in the client database under an old name
    std::string firstRun;        // client rows after the first run, by code
    std::string codesByIdOrder;  // insertion order where the query orders its rows; "" not checked
    int narrowedWidth;           // a name column this wide refuses exactly one row...
    std::string failedParams;    // ...whose values the error line shows
    std::vector<std::string> replayCalls;  // replay sources: what the first run asked
};

// Three runs over one source: the copy, the repeat, and a row the client table refuses.
void copiesOnceAndReportsARefusedRow(const SystemCase& c) {
    // Declared before the installation, which is built from a reference to it, and so destroyed
    // after it.
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {"flunidadegestora"});
    // The seeded row has id 1, type F and user 1. It therefore appears as "3|NOME ANTIGO|F|1" in a
    // case whose presentCode is 3, and comes first wherever insertion order is checked.
    r.fx.client->exec("INSERT INTO shcontabil.tbunidadegestora VALUES (1, " +
                      std::to_string(c.presentCode) + ", 'NOME ANTIGO', 'F', 1)");
    // The number of expected client rows serves as the number of source rows. That holds because
    // the seeded code is also one of the source's codes; a seeded code unknown to the source would
    // make the counts differ by one.
    const auto sourceRows = lines(c.firstRun);

    // First run: the missing units go in; the present one keeps its old name.
    run::RunReport first = r.go();
    // An ASSERT, because the lines below index items[0], which must exist.
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0].stats.read, sourceRows) << "every source row should be read";
    EXPECT_EQ(first.items[0].stats.present, 1) << "the row already there is passed over";
    EXPECT_EQ(rows(r), c.firstRun)
        << "codes as read, names upper-cased with accents and apostrophes unchanged, "
           "mapped type letters, the present row untouched";
    if (!c.codesByIdOrder.empty()) {
        // Ids rise as rows go in, so listing the codes by id shows the insertion order. For
        // Pronim, "2,1,3,4,5" is the seeded 2 followed by the new rows.
        EXPECT_EQ(r.fx.client->query("SELECT string_agg(cdunidadegestora::text, ',' ORDER BY "
                                     "idunidadegestora) FROM shcontabil.tbunidadegestora"),
                  c.codesByIdOrder + "\n")
            << "rows must be inserted in the order of the source query";
    }
    EXPECT_NE(r.fx.logText().find("Unidades Gestoras sincronizados com sucesso!"),
              std::string::npos);
    // Null for the sources that are real databases; only the replayed ones record what was asked
    // of them.
    if (source->replay()) {
        EXPECT_EQ(callShapes(*source->replay()), c.replayCalls)
            << "what the first run asked of the replayed source";
        source->replay()->clearCalls();
    }

    // Second run: everything is present; nothing is inserted or logged as an error.
    run::RunReport second = r.go();
    ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(second.items[0].stats.inserted, 0);
    EXPECT_EQ(second.items[0].stats.present, sourceRows);
    // Searching the whole log for "Erro" also catches messages the counters do not show.
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    EXPECT_EQ(rows(r), c.firstRun);

    // Third run into an emptied table whose name column is too narrow for one row: that
    // row fails, the others still go in, and the item fails.
    r.fx.client->exec(
        "DELETE FROM shcontabil.tbunidadegestora;"
        "ALTER TABLE shcontabil.tbunidadegestora ALTER nmunidadegestora TYPE "
        "varchar(" +
        std::to_string(c.narrowedWidth) + ")");
    // The seeded row was deleted too, so this run tries to insert every source row. The refused
    // one can thus be the row that the old name hid before: for e-Pública that is code 2, whose
    // real name has 37 characters against a width of 36.
    run::RunReport third = r.go();
    EXPECT_EQ(third.outcome, run::RunResult::Failed);
    ASSERT_EQ(third.items.size(), 1u);
    EXPECT_EQ(third.items[0].stats.failed, 1);
    EXPECT_EQ(third.items[0].stats.inserted, sourceRows - 1)
        << "the rows after the refused one must still be tried";
    std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, kPrefix), 1u) << "exactly one error line:\n" << log;
    EXPECT_NE(log.find(" Sql:INSERT INTO shcontabil.tbunidadegestora"), std::string::npos) << log;
    // Values are shown as SQL literals, with apostrophes doubled: D'OESTE is expected as D''OESTE.
    EXPECT_NE(log.find(c.failedParams), std::string::npos)
        << "the error line must carry the refused row's values:\n"
        << log;
    // The first run logged this very message, so the check relies on the log starting afresh with
    // each run.
    EXPECT_EQ(log.find("Unidades Gestoras sincronizados com sucesso!"), std::string::npos);
}

}  // namespace

TEST(ManagingUnits, EverySourceSystemCopiesItsUnitsOnceAndReportsARefusedRow) {
    // The narrowed width must lie between the longest and the second longest name, counted in
    // characters and not bytes. For IPM the city hall's name has 40 and the pension institute's
    // 39, so varchar(39) refuses exactly one. Changing a name in a source means checking its
    // width, expected rows and error values again.
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         3,
         "1|PREFEITURA MUNICIPAL DE SÃO JOSÉ D'OESTE|P|1\n"
         "2|CÂMARA MUNICIPAL DE VEREADORES|C|1\n"
         "3|NOME ANTIGO|F|1\n"
         "4|INSTITUTO DE PREVIDÊNCIA DOS SERVIDORES|V|1\n"
         "5|CONSÓRCIO INTERMUNICIPAL ÁGUA LIMPA||1\n"
         "6||F|1\n",
         "",
         39,
         "Parâmetros: '1', 'PREFEITURA MUNICIPAL DE SÃO JOSÉ D''OESTE', 'P'",
         {}},
        {"Betha Sapo (ODBC)",
         sapoSource,
         3,
         "1|PREFEITURA MUNICIPAL DE OLHO D'ÁGUA|P|1\n"
         "2|CÂMARA MUNICIPAL DE OLHO D'ÁGUA|C|1\n"
         "3|NOME ANTIGO|F|1\n"
         "4|AUTARQUIA DE ÁGUA E ESGOTO|F|1\n"
         "5||F|1\n",
         "3,4,2,1,5",
         34,
         "Parâmetros: '1', 'PREFEITURA MUNICIPAL DE OLHO D''ÁGUA', 'P'",
         {}},
        {"Pronim (SQL Server, replayed)",
         pronimSource,
         2,
         "1|PREFEITURA MUNICIPAL DE MÃE D'ÁGUA|P|1\n"
         "2|NOME ANTIGO|F|1\n"
         "3|INSTITUTO DE PREVIDÊNCIA DOS SERVIDORES|V|1\n"
         "4|FUNDO MUNICIPAL DE SAÚDE|F|1\n"
         "5||F|1\n",
         "2,1,3,4,5",
         38,
         "Parâmetros: '3', 'INSTITUTO DE PREVIDÊNCIA DOS SERVIDORES', 'V'",
         // The run opens the configured database, then the item switches to it again.
         {"open mssql:PRONIM_PM", "close", "open mssql:PRONIM_PM", "close", "open mssql:PRONIM_PM",
          "query"}},
        {"Elotech (PostgreSQL)",
         elotechSource,
         4,
         "1|PREFEITURA MUNICIPAL DE SANTA BÁRBARA D'OESTE|P|1\n"
         "2|CÂMARA MUNICIPAL DE SANTA BÁRBARA D'OESTE|C|1\n"
         "3|INSTITUTO DE PREVIDÊNCIA PRÓPRIA|V|1\n"
         "4|NOME ANTIGO|F|1\n"
         "5|SECRETARIA DE EDUCAÇÃO|F|1\n"
         "6|CONSÓRCIO INTERMUNICIPAL DE SAÚDE|F|1\n"
         "7||F|1\n",
         "4,1,2,3,5,6,7",
         44,
         "Parâmetros: '1', 'PREFEITURA MUNICIPAL DE SANTA BÁRBARA D''OESTE', 'P'",
         {}},
        {"Elotech (Oracle, replayed)",
         elotechOracleSource,
         2,
         "1|PREFEITURA MUNICIPAL DE SANTA BÁRBARA D'OESTE|P|1\n"
         "2|NOME ANTIGO|F|1\n"
         "3|INSTITUTO DE PREVIDÊNCIA PRÓPRIA|V|1\n"
         "4||F|1\n",
         "2,1,3,4",
         44,
         "Parâmetros: '1', 'PREFEITURA MUNICIPAL DE SANTA BÁRBARA D''OESTE', 'P'",
         {"open oracle:ELOTECH", "close", "open oracle:ELOTECH", "query"}},
        {"e-Pública (MariaDB)",
         publicaSource,
         2,
         "1|CÂMARA MUNICIPAL DE PAU D'ALHO|C|1\n"
         "2|NOME ANTIGO|F|1\n"
         "3|PREFEITURA MUNICIPAL DE PAU D'ALHO|P|1\n"
         "4|AUTARQUIA MUNICIPAL DE TRÂNSITO|F|1\n"
         "5||F|1\n"
         "6|FUNDAÇÃO CULTURAL SÃO BENEDITO|F|1\n",
         "2,1,3,4,5,6",
         36,
         "Parâmetros: '2', 'FUNDO MUNICIPAL DE ASSISTÊNCIA SOCIAL', 'F'",
         {}},
        {"Equiplano (Firebird, charset NONE)",
         equiplanoSource,
         3,
         "1|PREFEITURA MUNICIPAL DE SÃO JOÃO D'ALIANÇA|P|1\n"
         "2|CÂMARA MUNICIPAL DE SÃO JOÃO D'ALIANÇA|C|1\n"
         "3|NOME ANTIGO|F|1\n"
         "4|INSTITUTO DE PREVIDÊNCIA PRÓPRIA|F|1\n"
         "5||F|1\n",
         "",
         41,
         "Parâmetros: '1', 'PREFEITURA MUNICIPAL DE SÃO JOÃO D''ALIANÇA', 'P'",
         {}},
    };

    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        // A failed ASSERT inside the helper returns from the helper alone, so the remaining
        // systems are still tested; the trace above tells which one failed.
        copiesOnceAndReportsARefusedRow(c);
    }
}

namespace {

// One way a source can be out of reach. The expected log text is kept in two parts, since the
// run's opening words differ between cases and the driver's detail must come after them.
struct BadSource {
    const char* what;
    std::function<SourceConnection()> connection;
    std::string prefix;         // the run's own words
    std::string driverMessage;  // a piece of the driver's message
};

}  // namespace

TEST(ManagingUnits, AnUnreachableSourceIsLoggedWithTheDriversMessageAndNoItemRuns) {
    // Used as the source password where no real login is needed, so the log can be searched for it
    // afterwards.
    const std::string secret = "Senha-Da-Origem-731";
    const std::vector<BadSource> cases = {
        {"an SQL Server source whose ODBC driver is not installed",
         [&] {
             return SourceConnection{4,      "mssql", "erp-server.local", 1433, "PRONIM_PM", "erp",
                                     secret, ""};
         },
         "Erro ao efetuar a conexão com a Base de Origem. ",
         "Driver ODBC 'Orvane Missing SQL Server Driver' não está instalado"},
        {"a Betha Sapo data source that does not exist",
         [&] {
             // Host, port and database stay empty: this source is found by its ODBC data source
             // name, the last field, and that name is what does not exist.
             return SourceConnection{3, "ASA9", "", 0, "", "", secret, "orvane_no_such_source"};
         },
         "Erro ao efetuar a conexão com a origem. ", "orvane_no_such_source"},
        {"an Equiplano database file that does not exist",
         [] {
             // The server address and login are the working ones, so the missing database file is
             // the sole cause of the failure.
             ServerAddress fb = firebird();
             return SourceConnection{8,
                                     "firebird",
                                     fb.host,
                                     fb.port,
                                     firebirdDataDir() + "/orvane_no_such_file.fdb",
                                     fb.user,
                                     fb.password,
                                     ""};
         },
         "Erro ao efetuar a conexão com a Base de Origem. ", "orvane_no_such_file.fdb"},
    };

    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.what);
        SourceConnection source = c.connection();
        SyncFixture fx(false);
        useSource(fx, source);
        db::TTelDatConexa dm;  // the real factory
        // Points SQL Server at a driver name that is not installed, which gives the same failure
        // on any machine, whether or not it has a real driver. The entry is for mssql, so the
        // other two cases keep their own drivers.
        dm.setOdbcDrivers({{"mssql", "Orvane Missing SQL Server Driver"}});
        RecordingUi ui;
        // An item is selected on purpose; without one, an empty report would not prove that the
        // lost source stopped the run.
        ui.items = {"flunidadegestora"};
        run::ExecutionLog log(fx.logPath());
        // The driver is built over the settings, connections, log and interface above, so they are
        // declared first and outlive it.
        run::RunDriver driver(*fx.ini, dm, log, ui, entities::findUnit, {});
        driver.setStartupState("1", source.kind);

        run::RunReport report = driver.Run();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        EXPECT_TRUE(report.items.empty()) << "no item may run without its source";
        // The client database itself is reachable here, so the zero shows that the run stopped
        // before writing and not that it had nowhere to write.
        EXPECT_EQ(fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora"), "0\n");
        std::string text = fx.logText();
        std::size_t at = text.find(c.prefix);
        EXPECT_NE(at, std::string::npos) << text;
        // The search starts at the run's own words, so a driver message logged before them does
        // not count. If those words are missing it starts at 0, and the two checks still report
        // separately.
        EXPECT_NE(text.find(c.driverMessage, at == std::string::npos ? 0 : at), std::string::npos)
            << "the driver's message must follow the run's words:\n"
            << text;
        // Driver messages can quote connection details, so the log is searched for the password of
        // the source in use; in the Firebird case that is the server's real one.
        EXPECT_EQ(text.find(source.password), std::string::npos) << "the password was logged";
        EXPECT_EQ(text.find(postgres().password), std::string::npos)
            << "the datacenter password was logged";
    }
}
