// Payables carried over (item 20) and their movements (item 21) for every source system, end to
// end through the run driver: real PostgreSQL, MariaDB and Firebird sources, ODBC for Betha
// Sapo, the replay source for SQL Server and Oracle; the two items as one transaction when
// both run, cut off in the middle by the program's death, the server's or the connection's.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "support/ItemInstallation.h"
#include "support/PgScratch.h"
#include "support/ProgramRun.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kPayables = "flrestosapagar";
const char* const kMovements = "flmovimentorestosapagar";

void addManagingUnits(ItemInstallation& r) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (11, 1, 'PREFEITURA', 'P', 1), "
        "(12, 2, 'CÂMARA', 'C', 1), (13, 3, 'FUNDO', 'F', 1);"
        // A creditor the registry already knows, under other data than the source's.
        "INSERT INTO shglobal.tbpessoa (idpessoa, fltipo, cdcpfcnpj, nmpessoa, idusuariolog) "
        "VALUES (500, 'F', '00011122233', 'Já Registrada', 1);"
        "SELECT setval('shglobal.sqidpessoa', 1000)");
}

// year|unit|commitment year|number|creditor's document|description|codes|account|link|amounts
std::string payables(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT rp.cdanoexercicio || '|' || coalesce(ug.cdunidadegestora::text, '<null>') || "
        "'|' || rp.cdanoresto || '|' || rp.nrresto || '|' || coalesce(pe.cdcpfcnpj, '<null>') "
        "|| '|' || coalesce(rp.dsobjeto, '<null>') || '|' || concat_ws('.', rp.cdorgao, "
        "rp.cdunidade, rp.cdfuncao, rp.cdsubfuncao, rp.cdprograma, rp.cdprojetoatividade) || "
        "'|' || coalesce(rp.cdcontadespesaanalitica, '<null>') || '|' || "
        "coalesce(rp.cdvinculorecurso::text, '<null>') || '|' || concat_ws('/', "
        "coalesce(rp.vloriginal::text, '-'), coalesce(rp.vlcanceladoanterior::text, '-'), "
        "coalesce(rp.vlliquidadoanterior::text, '-'), coalesce(rp.vlpagoanterior::text, '-')) "
        "FROM shcontabil.tbrestoapagar rp LEFT JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = rp.idunidadegestora LEFT JOIN shglobal.tbpessoa pe ON "
        "pe.idpessoa = rp.idpessoa ORDER BY rp.cdanoresto, rp.nrresto");
}

// commitment year.number|month|the nine amounts, only those not zero as column=value
std::string movements(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT rp.cdanoresto || '.' || rp.nrresto || '|' || mr.cdmesmovimento || '|' || "
        "concat_ws(' ', 'npl=' || nullif(mr.vlnaoprocessadoliquidado, 0), 'nple=' || "
        "nullif(mr.vlnaoprocessadoliquidadoestorno, 0), 'ple=' || "
        "nullif(mr.vlprocessadoliquidadoestorno, 0), 'npp=' || nullif(mr.vlnaoprocessadopago, "
        "0), 'nppe=' || nullif(mr.vlnaoprocessadopagoestorno, 0), 'pp=' || "
        "nullif(mr.vlprocessadopago, 0), 'ppe=' || nullif(mr.vlprocessadopagoestorno, 0), "
        "'npc=' || nullif(mr.vlnaoprocessadocancelado, 0), 'pc=' || "
        "nullif(mr.vlprocessadocancelado, 0)) FROM shcontabil.tbmovimentorestoapagar mr LEFT "
        "JOIN shcontabil.tbrestoapagar rp ON rp.idrestoapagar = mr.idrestoapagar ORDER BY "
        "rp.cdanoresto, rp.nrresto, mr.cdmesmovimento");
}

std::string ids(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT string_agg(idrestoapagar::text, ',' ORDER BY idrestoapagar) FROM "
        "shcontabil.tbrestoapagar");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    bool replaces;         // clears the year and registers creditors
    std::string payables;  // after the first run
    std::string movements;
    std::vector<std::pair<std::string, std::string>> settings = {};
};

void sync(ItemInstallation& r, const std::vector<std::string>& items, bool ok = true) {
    run::RunReport report = r.go(items);
    ASSERT_EQ(report.outcome, ok ? run::RunResult::Success : run::RunResult::Failed)
        << r.fx.logText();
}

void copiesPayablesAndMovements(const SystemCase& c) {
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {kPayables});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.set("MES_SINCRONIZACAO_CONTABIL", "1");
    for (const auto& [key, value] : c.settings)
        r.set(key, value);
    addManagingUnits(r);

    sync(r, {kPayables, kMovements});
    EXPECT_EQ(payables(r), c.payables) << "the year's payables";
    EXPECT_EQ(movements(r), c.movements) << "the year's movements";
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    const std::string firstIds = ids(r);

    // The payables again: a replacing source writes them anew and their movements are gone
    // until item 21 runs; an inserting source finds every row present.
    if (c.replaces)
        r.fx.client->exec("UPDATE shcontabil.tbrestoapagar SET vloriginal = 1");
    sync(r, {kPayables});
    EXPECT_EQ(payables(r), c.payables) << "the same payables after a second run";
    if (c.replaces) {
        EXPECT_EQ(movements(r), "") << "the movements go with the payables they belong to";
    } else {
        EXPECT_EQ(ids(r), firstIds) << "an inserting source writes nothing new";
        EXPECT_EQ(movements(r), c.movements);
    }

    // Start month 5: a change to an earlier month stays; the later months are read again.
    sync(r, {kMovements});
    EXPECT_EQ(movements(r), c.movements);
    r.fx.client->exec(
        "UPDATE shcontabil.tbmovimentorestoapagar SET vlprocessadocancelado = 7 WHERE "
        "cdmesmovimento < 5;"
        "UPDATE shcontabil.tbmovimentorestoapagar SET vlprocessadocancelado = 9 WHERE "
        "cdmesmovimento >= 5");
    const std::string changed = movements(r);
    r.set("MES_SINCRONIZACAO_CONTABIL", "5");
    sync(r, {kMovements});
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    const std::string after = movements(r);
    EXPECT_EQ(after.find("pc=9"), std::string::npos) << "months 5 on reloaded:\n" << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
              std::count(changed.begin(), changed.end(), '\n'))
        << after;
    if (changed.find("pc=7") != std::string::npos) {
        EXPECT_NE(after.find("pc=7"), std::string::npos) << "months 1 to 4 kept:\n" << after;
    }
}

}  // namespace

// Elotech: the same payables from PostgreSQL and, replayed, from Oracle (client 221: the
// commitment without account gets the fixed one).
const char* const kElotechPayables =
    "2024|2|2023|15|<null>|<null>|2.1.4.122.1.2001|3319011010000000000|1|"
    "900.00/10.00/500.00/300.00\n"
    "2024|2|2023|16|<null>|<null>|2.1.4.122.1.2001|3339030010200000000|1|"
    "120.00/0.00/0.00/0.00\n";
// 15 is processed: its reversed liquidation goes to the processed column.
const char* const kElotechMovements =
    "2023.15|2|pp=200.00\n2023.15|6|ple=25.00\n2023.16|7|npl=60.00 nple=5.00\n";

TEST(Payables, EverySourceCopiesTheYearsPayablesAndTheirMovements) {
    const std::vector<SystemCase> cases = {
        {"Betha Sapo (ODBC; payables and creditors replayed)", sapoSource, true,
         // 16/2023 has no creditor; the others' creditors registered from "top 1" reads.
         "2024|1|2022|9|111.222.333-44|Obra D'Água|2.1.4.122.1.2001|3449002000000000000|"
         "105000100|2000.00/20.00/2000.00/500.00\n"
         "2024|1|2023|15|12.345.678/0001-90|Compra De Pneus|2.1.4.122.1.2001|"
         "3319001000000000000|105000100|1000.00/50.00/500.00/300.00\n"
         "2024|1|2023|16|<null>|Sem Credor|2.1.4.122.1.2001|3319001000000000000|105000100|"
         "10.00/0.00/0.00/0.00\n",
         "2022.9|2|pp=700.00\n2022.9|7|ppe=70.00\n2022.9|9|pc=15.00\n2023.15|3|npl=400.00\n"
         "2023.15|4|nple=40.00\n2023.15|5|npp=300.00\n2023.15|6|nppe=30.00\n"
         "2023.15|8|npc=25.00\n"},
        {"IPM (PostgreSQL)", ipmSource, true,
         // 10/2022: processed, cancelled and paid in part before the year; 20/2023: its
         // creditor's postal code began with 0; 21/2023: no creditor; 22/2023: a creditor the
         // registry knew. Paid before the year is null where nothing was paid (as the source
         // query sums it).
         "2024|1|2022|10|11122233344|Aquisição De Material D'Escritório|2.1.4.122.1.2001|"
         "3390300000000000000|1001|1000.00/50.00/950.00/500.00\n"
         "2024|1|2023|20|12345678000190|Obra Da Praça Central|2.1.12.361.3.1005|"
         "4490510000000000000|1500|5000.00/0.00/0.00/-\n"
         "2024|1|2023|21|<null>|Serviço Sem Credor|2.1.12.361.3.1005|3390390000000000000|1500|"
         "300.00/0.00/0.00/-\n"
         "2024|1|2023|22|00011122233|Material De Limpeza|2.1.12.361.3.1005|3390300000000000000|"
         "1500|80.50/0.00/0.00/-\n",
         // The March payment of 10/2022 reversed in May goes to the processed reversals.
         "2022.10|3|pp=300.00\n2022.10|5|ppe=120.00\n2022.10|6|pc=40.00\n"
         "2023.20|3|npl=2000.00\n2023.20|4|nple=200.00\n2023.20|5|npp=1500.00\n"
         "2023.21|7|npc=100.00\n"},
        {"e-Pública (MariaDB)", publicaPayablesSource, true,
         // Documents formatted by type, the CPF padded; 102 has no element: no account.
         "2024|3|2022|101|12.345.678/0001-90|Compra De Papel D'Oeste|1.0.4.122.10.11|"
         "3339030010000000000|101|700.00/0.00/200.00/0.00\n"
         "2024|3|2022|102|011.222.333-44|Serviço De Manutenção|1.0.4.122.10.11||101|"
         "300.00/0.00/0.00/0.00\n"
         "2024|3|2022|103|<null>|Sem Fornecedor|1.0.4.122.10.11|3339030010000000000|101|"
         "40.00/0.00/0.00/0.00\n",
         // A payment whose liquidation cannot be found is written nowhere.
         "2022.101|2|pp=150.00\n2022.101|3|npl=100.00\n2022.101|4|npp=80.00\n"
         "2022.101|5|ppe=30.00\n2022.102|1|npc=50.00\n"},
        {"Elotech (PostgreSQL)",
         elotechSource,
         false,
         kElotechPayables,
         kElotechMovements,
         {{"CODIGOCLIENTE", "221"}}},
        {"Equiplano (Firebird)", equiplanoSource, false,
         // 60/2022 from its SCP55_EMPENHORP record's own codes.
         "2024|1|2022|60|<null>|<null>|2.1.12.361.3.2005|3449052000000000000|4|"
         "450.00/0.00/100.00/0.00\n"
         "2024|1|2023|50|<null>|<null>|1.1.99.998.2.1002|3319011010000000000|4|"
         "700.00/0.00/300.00/0.00\n",
         // A payment reversal goes by the year of the liquidation it undoes.
         "2022.60|4|npl=100.00\n2022.60|5|nple=10.00\n2022.60|6|npp=50.00\n"
         "2022.60|8|nppe=5.00\n2022.60|10|npc=8.00\n2023.50|2|ple=20.00\n"
         "2023.50|3|pp=200.00\n2023.50|7|ppe=30.00\n2023.50|9|pc=15.00\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        copiesPayablesAndMovements(c);
    }
}

TEST(Payables, ReplayedSources) {
    const std::vector<SystemCase> cases = {
        {"Pronim (SQL Server, replayed)", pronimSource, false,
         // No creditor, no description; cancelled and paid before the year written as 0.
         "2024|1|2022|501|<null>|<null>|2.1.4.122.1.2001|3339030000000000000|1|"
         "1500.50/0.00/1500.50/0.00\n"
         "2024|1|2023|777|<null>|<null>|2.1.12.361.3.1005|3449051000000000000|101|"
         "800.00/0.00/0.00/0.00\n",
         "2022.501|2|pp=800.00\n2022.501|6|ppe=100.00\n2023.777|3|npl=400.00 nple=50.00\n"
         "2023.777|9|npc=20.00\n"},
        {"Elotech (Oracle, replayed)",
         elotechOracleSource,
         false,
         kElotechPayables,
         kElotechMovements,
         {{"CODIGOCLIENTE", "221"}}},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        copiesPayablesAndMovements(c);
    }
}

TEST(Payables, EPublicaPayablesThenMovementsFromMarchKeepJanuaryAndFebruary) {
    // The payables item empties every month of the year; the movements come back from January
    // whatever the start month.
    std::unique_ptr<SourceDatabase> source = publicaPayablesSource();
    ItemInstallation r(*source);
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.set("MES_SINCRONIZACAO_CONTABIL", "3");
    addManagingUnits(r);
    sync(r, {kPayables, kMovements});
    sync(r, {kPayables, kMovements});
    EXPECT_EQ(movements(r),
              "2022.101|2|pp=150.00\n2022.101|3|npl=100.00\n2022.101|4|npp=80.00\n"
              "2022.101|5|ppe=30.00\n2022.102|1|npc=50.00\n")
        << "months 1 and 2 are there after both items ran with start month 3";
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
}

TEST(Payables, BethaSapoFindsTheCreditorsItRegisteredAndOffersTheResourceLink) {
    std::unique_ptr<SourceDatabase> source = sapoSource();
    ItemInstallation r(*source);
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.set("CODIGOCLIENTE", "65");
    addManagingUnits(r);
    auto persons = [&r] {
        return r.fx.client->query(
            "SELECT pe.cdcpfcnpj || '|' || pe.nmpessoa || '|' || coalesce(ci.nmcidade || '/' || "
            "ci.idestado, 'no city') FROM shglobal.tbpessoa pe LEFT JOIN shglobal.tbcidade ci ON "
            "ci.idcidade = pe.idcidade WHERE pe.idpessoa > 1000 ORDER BY 1");
    };
    const std::string registered =
        // Client 65: the creditor without number is the municipality's fixed one; its state
        // "00" and the other's city "*" give no city.
        "01.612.888/0001-86|Município De Olho D'Água|no city\n"
        "111.222.333-44|Registro sem Nome|no city\n"
        "12.345.678/0001-90|Auto Peças D'Oeste Ltda|Blumenau/24\n";
    sync(r, {kPayables});
    EXPECT_EQ(persons(), registered);
    source->replay()->clearCalls();
    sync(r, {kPayables});
    EXPECT_EQ(persons(), registered) << "the creditors registered formatted are found again";
    EXPECT_EQ(callShapes(*source->replay()), std::vector<std::string>{"query"})
        << "only the payables are read again, no creditor";
    EXPECT_EQ(r.fx.client->query("SELECT string_agg(cdanoexercicio || '|' || cdvinculorecurso || "
                                 "'|' || nmvinculorecurso, ',') FROM shcontabil.tbvinculorecurso"),
              "2024|105000100|SEM DETALHAMENTO DAS DESTINAÇÕES DE RECURSOS\n")
        << "the payables' link offered once, the repeats refused without a word";
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
}

TEST(Payables, EPublicaAnalyticAccountFollowsTheStatesChart) {
    struct Case {
        std::string state;
        std::string accounts;  // of 101 and 102 (102's commitment has no element)
    };
    const std::vector<Case> cases = {
        {"SC", "3339030010000000000,"},
        // The appropriation's element stands in for the commitment's.
        {"RN", "3339030010000000000,3339039010000000000"},
        {"PR", "33390300100000000,33390300100000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        std::unique_ptr<SourceDatabase> source = publicaPayablesSource();
        ItemInstallation r(*source);
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("FL_ESTADO", c.state);
        addManagingUnits(r);
        sync(r, {kPayables});
        EXPECT_EQ(r.fx.client->query("SELECT string_agg(cdcontadespesaanalitica, ',' ORDER BY "
                                     "nrresto) FROM shcontabil.tbrestoapagar WHERE nrresto < 103"),
                  c.accounts + "\n");
    }
}

TEST(Payables, EPublicaCreditorsHouseNumberIsCutAtFifteenCharactersWhateverTheirBytes) {
    struct Case {
        std::string source;  // the creditor's house number in e-Pública
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"12345678901234é56", "12345678901234é"},
        {"Nº 1234567890123456", "Nº 123456789012"},
        {"ÁÉÍÓÚÂÊÔÃÕÇàéíóú", "ÁÉÍÓÚÂÊÔÃÕÇàéíó"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::unique_ptr<SourceDatabase> source = publicaPayablesSource();
        ItemInstallation r(*source);
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        addManagingUnits(r);
        r.connect(*source);
        r.dm.ZCnxOrigem.backend().execute(
            "UPDATE endereco SET nr_endereco = '" + c.source + "' WHERE id_endereco = 1", {});
        r.dm.ZCnxOrigem.close();
        r.dm.ZCnxDestino.close();
        sync(r, {kPayables});
        EXPECT_EQ(r.fx.client->query("SELECT dsnumero FROM shglobal.tbpessoa WHERE cdcpfcnpj = "
                                     "'12.345.678/0001-90'"),
                  c.stored + "\n");
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    }
}

// Item 21 cut off while item 20's transaction waits for it: the year's payables and movements
// stay exactly as before the run (never payables without movements), readers see them so while
// item 21 runs, item 20 is not reported, and the next run copies both.
TEST(Payables, MovementsCutOffLeaveTheYearsPayablesAndMovementsAsTheyWere) {
    struct Fault {
        const char* what;
        // Strikes while item 21's first movement waits: the program, the server process of its
        // client connection. None: the client refuses the movements instead.
        std::function<void(pid_t program, const std::string& backend, const PgDatabase& client)>
            strike;
    };
    const std::vector<Fault> faults = {
        {"every movement refused by the client", nullptr},
        {"the program killed",
         [](pid_t program, const std::string&, const PgDatabase&) { ::kill(program, SIGKILL); }},
        {"the datacenter server stopped at once",
         [](pid_t, const std::string&, const PgDatabase&) { crashPostgresServer(); }},
        {"the client connection's server process terminated",
         [](pid_t, const std::string& backend, const PgDatabase& client) {
             client.exec("SELECT pg_terminate_backend(" + backend + ")");
         }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source);
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        addManagingUnits(r);
        sync(r, {kPayables, kMovements});
        const std::string copied = payables(r);
        std::string firstRun = r.fx.central->query(
            "SELECT max(idmonitorasincronizacao) FROM shsincronizacao.tbmonitorasincronizacao");
        firstRun.pop_back();
        // Amounts a new copy would change back, so "as before" cannot be a finished run. The
        // test server does not wait for the disk by default: these must outlive a crash.
        r.fx.client->exec(
            "SET synchronous_commit TO on; UPDATE shcontabil.tbrestoapagar SET vloriginal = 1");
        const std::string payablesBefore = payables(r);
        const std::string movementsBefore = movements(r);
        ASSERT_GT(lines(movementsBefore), 0);

        // Item 21's first movement waits for a lock the test holds, or is refused.
        r.fx.client->exec(
            std::string("SET synchronous_commit TO on; CREATE FUNCTION public.fnespera() RETURNS "
                        "trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN ") +
            (f.strike ? "PERFORM pg_advisory_xact_lock(7)" : "RAISE EXCEPTION 'recusado'") +
            "; RETURN NEW; END $$; CREATE TRIGGER tgespera BEFORE INSERT ON "
            "shcontabil.tbmovimentorestoapagar FOR EACH ROW EXECUTE FUNCTION public.fnespera()");
        std::unique_ptr<db::Backend> gate = db::openBackend(postgresParams(r.fx.client->name()));
        gate->query("SELECT pg_advisory_lock(7)", {});

        ScratchFolder outputs;
        const pid_t program =
            startProgram({ORVANE_V2_BINARY, "--config-dir", r.fx.dir.string(), "--sync", "--items",
                          std::string(kPayables) + "," + kMovements},
                         outputs.dir);
        if (f.strike) {
            std::string backend;
            const bool waiting = waitFor(
                [&] {
                    backend = r.fx.client->query(
                        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                        "wait_event = 'advisory' LIMIT 1");
                    return !backend.empty() || programEnded(program);
                },
                std::chrono::seconds(60));
            if (!waiting || backend.empty()) {
                ::kill(program, SIGKILL);
                ADD_FAILURE() << "item 21 never waited: " << finishProgram(program, outputs.dir).err
                              << r.fx.logText();
                continue;
            }
            backend.pop_back();
            EXPECT_EQ(payables(r), payablesBefore) << "seen while the movements are copied";
            EXPECT_EQ(movements(r), movementsBefore) << "seen while the movements are copied";
            f.strike(program, backend, *r.fx.client);
        }
        try {
            gate->query("SELECT pg_advisory_unlock(7)", {});
        } catch (const std::exception&) {
            // gone with the server
        }
        gate.reset();
        const ProgramResult end = finishProgram(program, outputs.dir);
        EXPECT_NE(end.code, 0) << end.out;
        // The killed program's server process ends its transaction once it reads the lost
        // connection.
        EXPECT_TRUE(waitFor(
            [&] {
                return r.fx.client->query(
                           "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                           "current_database() AND pid <> pg_backend_pid()") == "0\n";
            },
            std::chrono::seconds(60)));

        EXPECT_EQ(payables(r), payablesBefore);
        EXPECT_EQ(movements(r), movementsBefore);
        const std::string log = r.fx.logText();
        EXPECT_EQ(log.find("Inscrição de Restos a Pagar sincronizados com sucesso!"),
                  std::string::npos)
            << log;
        if (!f.strike) {
            EXPECT_NE(
                log.find("Item Inscrição de Restos a Pagar não gravado: é gravado junto com o "
                         "item Movimento de Restos a Pagar, que não foi concluído"),
                std::string::npos)
                << log;
            const auto line = end.out.find("\nInscrição de Restos a Pagar ");
            ASSERT_NE(line, std::string::npos) << end.out;
            EXPECT_EQ(end.out.substr(end.out.find('\n', line + 1) - 6, 6), "FALHOU")
                << "the summary's line of the payables:\n"
                << end.out;
        }
        const std::string copiedSince =
            "SELECT count(flrestoapagar) || '|' || count(flmovimentoresto) FROM "
            "shsincronizacao.tbmonitorasincronizacao WHERE idmonitorasincronizacao > " +
            firstRun;
        EXPECT_EQ(r.fx.central->query(copiedSince), "0|0\n")
            << "neither item is recorded as copied";

        r.fx.client->exec("DROP TRIGGER tgespera ON shcontabil.tbmovimentorestoapagar");
        sync(r, {kPayables, kMovements});
        EXPECT_EQ(payables(r), copied) << "the next run copies the year again";
        EXPECT_EQ(movements(r), movementsBefore);
        EXPECT_EQ(r.fx.central->query(copiedSince), "1|1\n");
    }
}
