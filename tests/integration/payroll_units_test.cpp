// Payroll managing units and, for e-Pública, allocation units, end to end through the run
// driver on real servers: IPM (PostgreSQL), Betha Sapo (ODBC), e-Pública (MariaDB) and
// Equiplano (Firebird).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"
#include "support/TestEnv.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kItem = "flunidadegestoralotacao";
const char* const kSuccess = "Unidades Gestoras / Lotações sincronizadas com sucesso!";

// code|name|link to the accounting unit|user, by code.
std::string units(const ItemInstallation& r) {
    // In SQL, joining text with a null makes the whole result null, so the nullable columns are
    // replaced by a visible mark. An empty name stays empty and differs from a null one:
    // "6||<null>|1".
    return r.fx.client->query(
        "SELECT cdunidadegestorafolha || '|' || coalesce(nmunidadegestorafolha, '<null>') || "
        "'|' || coalesce(idunidadegestora::text, '<null>') || '|' || idusuariolog "
        "FROM shsincronizacao.tbunidadegestorafolha ORDER BY cdunidadegestorafolha");
}

// unit code|allocation code|mask|name|synchronized|year, by mask.
std::string allocations(const ItemInstallation& r) {
    // The left join keeps allocation units that belong to no managing unit; an inner join would
    // drop them from the comparison unseen.
    return r.fx.client->query(
        "SELECT coalesce(u.cdunidadegestorafolha::text, '<null>') || '|' || l.cdlotacao || '|' "
        "|| l.cdmascara || '|' || l.nmlotacao || '|' || l.flsincronizado || '|' || "
        "l.cdanoexercicio FROM shsincronizacao.tblotacao l LEFT JOIN "
        "shsincronizacao.tbunidadegestorafolha u USING (idunidadegestorafolha) ORDER BY "
        "l.cdmascara");
}

// Emptied by the test before a run, filled again only by the item's closing refresh.
std::string viewPopulated(const ItemInstallation& r) {
    // Gives "t" or "f" and a newline, or an empty string if no view has that name.
    return r.fx.client->query(
        "SELECT ispopulated FROM pg_matviews WHERE schemaname = 'shsincronizacao' AND "
        "matviewname = 'mvsituacaoservidor'");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string units;        // client rows after a run
    // Left empty where the order is not checked.
    std::string unitIdOrder;  // codes by id: the source query's order
    // Compared for every system: the empty text of the others asserts that they write no
    // allocation unit at all.
    std::string allocations;  // e-Pública only
};

const char* const kPublicaAllocations =
    "1|12|1.00|Secretaria de Saúde|S|2024\n"
    "1|10|1.01|Secretaria de Educação|S|2024\n"
    "1|11|1.01.001|Escola Municipal São Benedito|S|2024\n"
    "2|20|2.01|Gabinete da Presidência|S|2024\n"
    "<null>|90|9.01|Organograma sem empregador|S|2024\n";

}  // namespace

TEST(PayrollUnits, EverySourceSystemCopiesItsPayrollUnitsOnceAndRefreshesTheSituationView) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource,
         "1|PREFEITURA MUNICIPAL DE SÃO JOSÉ D'OESTE|<null>|1\n"
         "2|CÂMARA MUNICIPAL DE VEREADORES|<null>|1\n"
         "3|FUNDO MUNICIPAL DE SAÚDE|<null>|1\n"
         "4|INSTITUTO DE PREVIDÊNCIA DOS SERVIDORES|<null>|1\n"
         "5|CONSÓRCIO INTERMUNICIPAL ÁGUA LIMPA|<null>|1\n"
         "6||<null>|1\n",
         "", ""},
        {"Betha Sapo (ODBC)", sapoSource,
         "1|PREFEITURA MUNICIPAL DE OLHO D'ÁGUA|<null>|1\n"
         "2|CÂMARA MUNICIPAL DE OLHO D'ÁGUA|<null>|1\n"
         "3|FUNDO MUNICIPAL DE SAÚDE|<null>|1\n"
         "4|AUTARQUIA DE ÁGUA E ESGOTO|<null>|1\n"
         "5||<null>|1\n",
         "4,2,3,1,5", ""},
        {"e-Pública (MariaDB)", publicaSource,
         "1|PREFEITURA MUNICIPAL DE PAU D'ALHO|<null>|1\n"
         "2|CÂMARA MUNICIPAL DE PAU D'ALHO|<null>|1\n"
         "3||<null>|1\n",
         "1,2,3", kPublicaAllocations},
        {"Equiplano (Firebird, charset NONE)", equiplanoPayrollSource,
         "1|PREFEITURA MUNICIPAL DE SÃO JOÃO D'ALIANÇA|<null>|1\n"
         "2|CÂMARA MUNICIPAL DE SÃO JOÃO D'ALIANÇA|<null>|1\n"
         "3|FUNDO MUNICIPAL DE SAÚDE|<null>|1\n"
         "4|INSTITUTO DE PREVIDÊNCIA PRÓPRIA|<null>|1\n"
         "5||<null>|1\n",
         "", ""},
    };
    // Each system gets a source and an installation of its own, so rows and ids left by one case
    // cannot satisfy the next.
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        // Declared before the installation that is built on it, so it is destroyed after it.
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kItem});
        // PostgreSQL marks a view refreshed this way as not populated and refuses to read it until
        // the next full refresh. Without this step, a view that was already populated would pass
        // the check below even if the item never refreshed it.
        r.fx.client->exec(
            "REFRESH MATERIALIZED VIEW shsincronizacao.mvsituacaoservidor WITH NO DATA");

        run::RunReport first = r.go();
        // A failed ASSERT leaves the whole test, so the systems after this one are not tried.
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(units(r), c.units)
            << "codes as read, names upper-cased with accents and apostrophes, no link to the "
               "accounting units";
        if (!c.unitIdOrder.empty()) {
            // Lists the codes by ascending id. For Betha Sapo "4,2,3,1,5" means that code 4 was
            // written first and got the lowest id, which a listing by code would hide.
            EXPECT_EQ(r.fx.client->query("SELECT string_agg(cdunidadegestorafolha::text, ',' "
                                         "ORDER BY idunidadegestorafolha) FROM "
                                         "shsincronizacao.tbunidadegestorafolha"),
                      c.unitIdOrder + "\n")
                << "ids follow the source query's order";
        }
        EXPECT_EQ(allocations(r), c.allocations)
            << "allocation units under the unit their organogram table names, null when none";
        EXPECT_EQ(viewPopulated(r), "t\n") << "the item must refresh the situation view";
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();

        // Second run: every row is already there; nothing new, no error, still a success.
        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(second.items[0].stats.inserted, 0) << "a repeated run must insert nothing";
        // Measured against the first run instead of a fixed number, so one check serves systems
        // with different row counts.
        EXPECT_EQ(second.items[0].stats.present, first.items[0].stats.inserted);
        // Both failure messages that the tests below look for begin with this word.
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
        EXPECT_EQ(units(r), c.units);
        EXPECT_EQ(allocations(r), c.allocations);
    }
}

TEST(PayrollUnits, IpmPreFilterLeavesCodesAlreadyPresentUnread) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kItem});
    r.set("PRE_FILTRO_REGISTRO", "S");
    // Id 7, code 3, with a name unlike the source's, so an overwrite would show. The id leaves a
    // gap below it, which tells "highest plus one" from "first free".
    r.fx.client->exec(
        "INSERT INTO shsincronizacao.tbunidadegestorafolha VALUES (7, 3, 'NOME ANTIGO', null, 1)");

    run::RunReport report = r.go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
    // The IPM source has six units, codes 1 to 6; without code 3, five are left.
    EXPECT_EQ(report.items[0].stats.read, 5) << "code 3 is in the client table: not read";
    // Without the filter, code 3 would be read and then counted here as already present.
    EXPECT_EQ(report.items[0].stats.present, 0);
    EXPECT_NE(units(r).find("3|NOME ANTIGO|<null>|1\n"), std::string::npos) << units(r);
    // The smallest id among the new rows: 7 was the highest before the run, so the first new row
    // gets 8.
    EXPECT_EQ(r.fx.client->query("SELECT min(idunidadegestorafolha) FROM "
                                 "shsincronizacao.tbunidadegestorafolha WHERE "
                                 "cdunidadegestorafolha <> 3"),
              "8\n")
        << "the next free id follows the highest one present";
}

TEST(PayrollUnits, PublicaWritesNoAllocationUnitOnceAManagingUnitFailed) {
    std::unique_ptr<SourceDatabase> source = publicaSource();
    ItemInstallation r(*source, {kItem});
    // Refuses code 2 alone. Codes 1 and 3 stand on either side of it, so the test sees what
    // happens both before and after the failure.
    r.fx.client->exec(
        "ALTER TABLE shsincronizacao.tbunidadegestorafolha ADD CONSTRAINT "
        "ckrecusa CHECK (cdunidadegestorafolha <> 2)");

    run::RunReport failed = r.go();
    EXPECT_EQ(failed.outcome, run::RunResult::Failed);
    std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar as Unidades Gestoras da Folha. "), 1u) << log;
    EXPECT_NE(log.find("ckrecusa"), std::string::npos) << "the server's own message:\n" << log;
    EXPECT_EQ(units(r), "1|PREFEITURA MUNICIPAL DE PAU D'ALHO|<null>|1\n3||<null>|1\n")
        << "the other units still go in";
    EXPECT_EQ(allocations(r), "") << "no allocation unit is written after a failed unit";
    // Three managing units and five allocation units: the second step reads its rows even though
    // none of them will be written.
    EXPECT_EQ(failed.items[0].stats.read, 8) << "both steps still read their rows";

    // Once the unit goes in, the next run writes the allocation units.
    r.fx.client->exec("ALTER TABLE shsincronizacao.tbunidadegestorafolha DROP CONSTRAINT ckrecusa");
    ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
    // Unit 2 goes in a run later than units 1 and 3, but the listing shows unit codes and not ids,
    // so the text expected after an undisturbed run still holds.
    EXPECT_EQ(allocations(r), kPublicaAllocations);
}

TEST(PayrollUnits, PublicaStopsWritingAllocationUnitsAtTheFirstRefusedOne) {
    std::unique_ptr<SourceDatabase> source = publicaSource();
    ItemInstallation r(*source, {kItem});
    // Rows in the source query's order: 1.00, 1.01, 1.01.001, 2.01, 9.01.
    r.fx.client->exec(
        "ALTER TABLE shsincronizacao.tblotacao ADD CONSTRAINT ckrecusa CHECK "
        "(cdmascara <> '1.01.001')");

    // EXPECT and not ASSERT, so the log and the rows are still examined if the outcome is wrong.
    EXPECT_EQ(r.go().outcome, run::RunResult::Failed);
    std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar as Lotações / Organogramas. "), 1u) << log;
    // The third of five rows is refused. 2.01 and 9.01 would pass the constraint, so their absence
    // shows that this step stops at a failure, whereas the managing units carry on past one.
    EXPECT_EQ(allocations(r),
              "1|12|1.00|Secretaria de Saúde|S|2024\n1|10|1.01|Secretaria de Educação|S|2024\n")
        << "the rows before the refused one stay, none after it is written";
}
