// Appropriations and their initial forecast for every source system and query form (Betha
// Sapo by client code, Elotech by source kind, e-Pública by budget level), end to end through
// the run driver after the expense chart; the IPM chain after the budget-structure items; the
// IPM pre-filter with a stored appropriation that has a NULL code; a failing forecast clearing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kChart = "flplanodespesa";
const char* const kAppropriations = "fldespesa";
const char* const kForecast = "flprevisaodespesa";

// The budget structure the appropriations find their ids in, with the codes every fixture
// uses; tables left out of `skip` (e.g. "tbprograma") are seeded for the year.
void seedStructure(ItemInstallation& r, const std::string& year,
                   const std::vector<int>& programs = {1, 2, 3, 10, 20, 30}) {
    std::string list;
    for (int p : programs)
        list += (list.empty() ? "" : ",") + std::to_string(p);
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'P', 'P', 1), (2, 2, 'C', 'C', 1), "
        "(3, 3, 'F', 'F', 1);"
        "INSERT INTO shcontabil.tborgao SELECT c, " +
        year +
        ", c, 'O' FROM generate_series(1, 3) c;"
        "INSERT INTO shcontabil.tbunidade SELECT row_number() OVER (), o, u, 'U' FROM "
        "generate_series(1, 3) o, generate_series(1, 2) u;"
        "INSERT INTO shcontabil.tbfuncao SELECT row_number() OVER (), " +
        year +
        ", c, 'F' FROM unnest(ARRAY[4, 10, 12]) c;"
        "INSERT INTO shcontabil.tbsubfuncao SELECT row_number() OVER (), " +
        year +
        ", c, 'S' FROM unnest(ARRAY[122, 301, 361]) c;"
        "INSERT INTO shcontabil.tbprograma (idprograma, cdanoexercicio, cdprograma) SELECT "
        "row_number() OVER (), " +
        year + ", c FROM unnest(ARRAY[" + list +
        "]::integer[]) c;"
        "INSERT INTO shcontabil.tbprojetoatividade (idprojetoatividade, cdanoexercicio, "
        "cdprojetoatividade) SELECT row_number() OVER (), " +
        year +
        ", c FROM unnest(ARRAY[25, 26, 1001, 2001, 2002, 2015]) c;"
        "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, cdanoexercicio, "
        "cdvinculorecurso, idusuariolog) SELECT row_number() OVER (), " +
        year + ", c, 1 FROM unnest(ARRAY[1, 2, 100, 101, 1001, 1101, 105000100, 101010103]) c;");
}

const char* const kCodes =
    "coalesce(de.cdunidadegestora::text, '-') || '|' || coalesce(de.cdorgao::text, '-') || '|' "
    "|| coalesce(de.cdunidade::text, '-') || '|' || coalesce(de.cdfuncao::text, '-') || '|' || "
    "coalesce(de.cdsubfuncao::text, '-') || '|' || coalesce(de.cdprograma::text, '-') || '|' || "
    "coalesce(de.cdprojetoatividade::text, '-') || '|' || coalesce(de.cdcontadespesa::text, "
    "'-') || '|' || coalesce(de.cdvinculorecurso::text, '-')";

// year|nine codes of every appropriation in the order written, '-' for an id left NULL.
std::string appropriations(const ItemInstallation& r) {
    return r.fx.client->query("SELECT de.cdanoexercicio || '|' || " + std::string(kCodes) +
                              " FROM shcontabil.vwdespesa de ORDER BY de.iddespesa");
}

// nine codes of the appropriation|amount of every forecast row ('-' codes: no appropriation).
std::string forecasts(const ItemInstallation& r) {
    return r.fx.client->query("SELECT " + std::string(kCodes) +
                              " || '|' || dp.vlprevisto FROM shcontabil.tbdespesaprevista dp "
                              "LEFT JOIN shcontabil.vwdespesa de ON de.iddespesa = dp.iddespesa "
                              "ORDER BY 1");
}

std::string budgeted(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(sum(vlprevisto), 0) FROM shcontabil.vworcamentoexecucaodespesa");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    std::string clientCode;      // CODIGOCLIENTE
    std::string level;           // flnivelorcamento of the year; empty: no row
    long long present;           // appropriation rows of the first run already there
    std::string appropriations;  // year|codes in the order written
    std::string forecasts;       // codes|amount, ordered as text
    std::string budgeted;        // the refreshed view's total
    // A forecast row finds no appropriation: the client database refuses it (such a row would
    // never be cleared), the forecast item fails and its year stays as it was.
    bool forecastRefused = false;
};

void copiesAppropriationsOnceAndReplacesTheForecast(const SystemCase& c) {
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {kChart, kAppropriations, kForecast});
    r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
    r.set("CODIGOCLIENTE", c.clientCode);
    seedStructure(r, c.year);
    if (!c.level.empty())
        r.fx.client->exec("INSERT INTO shglobal.tbconfiguracao VALUES (" + c.year + ", '" +
                          c.level + "')");

    run::RunReport first = r.go();
    ASSERT_EQ(first.items.size(), 3u) << r.fx.logText();
    EXPECT_EQ(first.items[1].stats.inserted, lines(c.appropriations));
    EXPECT_EQ(first.items[1].stats.present, c.present);
    EXPECT_EQ(appropriations(r), c.appropriations)
        << "ids found by code in the year's tables ('-' where the code found none)";
    if (c.forecastRefused) {
        EXPECT_EQ(first.outcome, run::RunResult::Failed);
        EXPECT_EQ(first.items[2].stats.failed, 1);
        EXPECT_NE(r.fx.logText().find("Erro ao sincronizar as Previsões da Despesa. "),
                  std::string::npos)
            << r.fx.logText();
        EXPECT_EQ(forecasts(r), c.forecasts);
        EXPECT_EQ(budgeted(r), c.budgeted);
        return;
    }
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(first.items[2].stats.inserted, lines(c.forecasts));
    EXPECT_EQ(forecasts(r), c.forecasts) << "each forecast on the appropriation of its codes";
    EXPECT_EQ(budgeted(r), c.budgeted) << "the view is refreshed after the forecast";
    const std::string log = r.fx.logText();
    EXPECT_NE(log.find("Despesas / Dotações sincronizadas com sucesso!"), std::string::npos) << log;
    EXPECT_NE(log.find("Previsão Inicial das Despesas sincronizadas com sucesso!"),
              std::string::npos)
        << log;

    run::RunReport second = r.go();
    ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(second.items[1].stats.inserted, 0) << "no appropriation is new";
    EXPECT_EQ(appropriations(r), c.appropriations);
    EXPECT_EQ(second.items[2].stats.inserted, lines(c.forecasts))
        << "the year's forecast is written again";
    EXPECT_EQ(forecasts(r), c.forecasts) << "replaced, not added to";
    EXPECT_EQ(budgeted(r), c.budgeted);
}

}  // namespace

TEST(Appropriations, EverySourceSystemAndQueryFormCopiesAppropriationsOnceAndReplacesTheForecast) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource, "2024", "1", "", 0,
         // By body, unit, ...; an appropriation with two links gives two, one without a link
         // one with no link id.
         "2024|2|1|1|4|122|1|1001|3190110000000000000|1001\n"
         "2024|1|2|1|12|361|3|2002|3390300000000000000|1001\n"
         "2024|1|2|1|12|361|3|2002|3390300000000000000|1101\n"
         "2024|1|3|1|10|301|2|2001|3390300100000000000|-\n",
         // The whole value on each link's appropriation; value 0 left out.
         "1|2|1|12|361|3|2002|3390300000000000000|1001|1000.00\n"
         "1|2|1|12|361|3|2002|3390300000000000000|1101|1000.00\n"
         "1|3|1|10|301|2|2001|3390300100000000000|-|2500.50\n",
         "4500.50\n"},
        {"Betha Sapo (ODBC)", sapoSource, "2025", "1", "", 1,
         // Action from kind and number; link from group, sub-group, resource and detail
         // (none without a detail); two lines of one appropriation.
         "2025|1|2|1|12|361|3|2002|3390300100000000000|105000100\n"
         "2025|1|3|1|10|301|2|2001|3390300000000000000|101010103\n"
         "2025|2|1|1|4|122|1|1001|3190110000000000000|-\n",
         "1|2|1|12|361|3|2002|3390300100000000000|105000100|1000.00\n"
         "1|3|1|10|301|2|2001|3390300000000000000|101010103|2500.50\n",
         "3500.50\n"},
        {"Betha Sapo (ODBC), client 27", sapoSource, "2025", "27", "", 1,
         // The element cut to four characters; 3190100000000000000 is no account.
         "2025|1|2|1|12|361|3|2002|3390300000000000000|105000100\n"
         "2025|1|3|1|10|301|2|2001|3390300000000000000|101010103\n"
         "2025|2|1|1|4|122|1|1001|-|-\n",
         // The forecast keeps the common account form: the first finds no appropriation, is
         // refused, and the failed item leaves the year without forecast rows.
         "", "0\n", true},
        {"Pronim (SQL Server, replayed)", pronimSource, "2024", "1", "", 0,
         "2024|1|2|1|12|361|3|2002|3390300100000000000|1001\n"
         "2024|1|3|1|10|301|2|2001|3390300000000000000|1001\n",
         "1|2|1|12|361|3|2002|3390300100000000000|1001|1000.00\n"
         "1|3|1|10|301|2|2001|3390300000000000000|1001|2500.50\n",
         "3500.50\n"},
        {"Elotech (PostgreSQL)", elotechSource, "2024", "1", "", 0,
         // Natures in use, budget lines and decree items, each appropriation once.
         "2024|1|1|1|4|122|1|1001|3190110000000000000|101\n"
         "2024|1|2|1|12|361|3|2002|3390300100000000000|1\n"
         "2024|1|2|1|12|361|3|2002|3390300100000000000|101\n"
         "2024|1|3|1|10|301|2|2001|3390300000000000000|1\n",
         // The newest budget version, movement lines with a value, summed.
         "1|2|1|12|361|3|2002|3390300100000000000|1|1250.25\n"
         "1|3|1|10|301|2|2001|3390300000000000000|1|500.00\n",
         "1750.25\n"},
        {"Elotech (Oracle, replayed)", elotechOracleSource, "2024", "1", "", 0,
         "2024|1|1|1|4|122|1|1001|3190110000000000000|101\n"
         "2024|1|2|1|12|361|3|2002|3390300100000000000|1\n"
         "2024|1|2|1|12|361|3|2002|3390300100000000000|101\n"
         "2024|1|3|1|10|301|2|2001|3390300000000000000|1\n",
         "1|2|1|12|361|3|2002|3390300100000000000|1|1250.25\n"
         "1|3|1|10|301|2|2001|3390300000000000000|1|500.00\n",
         "1750.25\n"},
        {"e-Pública (MariaDB), modality level (no setting for the year)", publicaSource, "2024",
         "1", "", 1,
         // Two appropriations that differ only in the element are one at modality level.
         "2024|3|1|1|4|122|10|26|3339000000000000000|101\n"
         "2024|3|2|1|12|361|30|25|3319000000000000000|100\n",
         // Each value row is one forecast row; an appropriation without one is left out.
         "3|1|1|4|122|10|26|3339000000000000000|101|2500.50\n"
         "3|2|1|12|361|30|25|3319000000000000000|100|1000.00\n"
         "3|2|1|12|361|30|25|3319000000000000000|100|500.00\n",
         "4000.50\n"},
        {"e-Pública (MariaDB), element level", publicaSource, "2024", "1", "E", 0,
         "2024|3|1|1|4|122|10|26|3339004000000000000|101\n"
         "2024|3|2|1|12|361|30|25|3319004000000000000|100\n"
         "2024|3|2|1|12|361|30|25|3319030000000000000|100\n",
         "3|1|1|4|122|10|26|3339004000000000000|101|2500.50\n"
         "3|2|1|12|361|30|25|3319030000000000000|100|1000.00\n"
         "3|2|1|12|361|30|25|3319030000000000000|100|500.00\n",
         "4000.50\n"},
        {"Equiplano (Firebird)", equiplanoSource, "2024", "1", "", 0,
         // Accounts with their sources: one account under two sources gives two.
         "2024|1|1|1|4|122|3|2015|3190110000000000000|2\n"
         "2024|1|2|1|12|301|1|1001|3390300000000000000|1\n"
         "2024|1|2|1|12|301|1|1001|3390300100000000000|1\n"
         "2024|1|2|1|12|301|1|1001|3390300100000000000|2\n",
         // The authorised amounts summed per appropriation, zero included.
         "1|1|1|4|122|3|2015|3190110000000000000|2|0.00\n"
         "1|2|1|12|301|1|1001|3390300000000000000|1|2500.50\n"
         "1|2|1|12|301|1|1001|3390300100000000000|1|1000.00\n"
         "1|2|1|12|301|1|1001|3390300100000000000|2|250.00\n",
         "3750.50\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        copiesAppropriationsOnceAndReplacesTheForecast(c);
    }
}

// The items one after the other on the IPM fixture, each finding what the earlier ones wrote.
TEST(Appropriations, TheIpmChainResolvesEveryIdAndPutsEveryForecastOnItsAppropriation) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {"flunidadegestora", "flvinculorecurso", "florgao", "flunidade",
                                 "flfuncao", "flsubfuncao", "flprograma", "flprojetoatividade",
                                 kChart, kAppropriations, kForecast});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");

    run::RunReport report = r.go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(r.fx.client->query(
                  "SELECT count(*) FROM shcontabil.tbdespesa WHERE idunidadegestora IS NULL OR "
                  "idorgao IS NULL OR idunidade IS NULL OR idfuncao IS NULL OR idsubfuncao IS "
                  "NULL OR idprograma IS NULL OR idprojetoatividade IS NULL OR idplanodespesa IS "
                  "NULL"),
              "0\n")
        << appropriations(r);
    EXPECT_EQ(r.fx.client->query("SELECT count(*) || '|' || count(idvinculorecurso) FROM "
                                 "shcontabil.tbdespesa"),
              "4|3\n")
        << "only the appropriation without a resource link has no link id";
    EXPECT_EQ(r.fx.client->query("SELECT count(*) || '|' || count(iddespesa) FROM "
                                 "shcontabil.tbdespesaprevista"),
              "3|3\n")
        << forecasts(r);
    EXPECT_EQ(budgeted(r), "4500.50\n");
}

// A stored appropriation whose program was not copied reads back with a NULL program code;
// its exclusion line must still be valid SQL.
TEST(Appropriations, IpmPreFilterWithAStoredNullCodeRunsAgainAndInsertsNothing) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kChart, kAppropriations});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.set("PRE_FILTRO_REGISTRO", "S");
    seedStructure(r, "2024", {1, 3});  // program 2 missing

    run::RunReport first = r.go();
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(first.items[1].stats.inserted, 4);
    EXPECT_NE(appropriations(r).find("2024|1|3|1|10|301|-|2001|3390300100000000000|-\n"),
              std::string::npos)
        << appropriations(r);

    run::RunReport second = r.go();
    ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(second.items[1].stats.inserted, 0);
    EXPECT_EQ(second.items[1].stats.read, 1)
        << "the three complete appropriations are left out of the source query; the one "
           "with a NULL program is read and passed over as present";
    EXPECT_EQ(second.items[1].stats.present, 1);
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    EXPECT_EQ(lines(appropriations(r)), 4);
}

// A clearing the client database refuses fails the item; the rows are still loaded and the
// view refreshed. On the fast path the failed item's transaction then restores the year as it
// was; the measuring mode, which commits each statement, keeps the rows beside the survivors.
TEST(Appropriations, AFailedForecastClearingFailsTheItemButTheLoadStillRuns) {
    struct Mode {
        const char* what;
        bool pipelined;
        std::string forecastsAfter;  // forecast rows after the failed run
        std::string budgetedAfter;
    };
    const std::string once =
        "1|2|1|12|361|3|2002|3390300000000000000|1001|1000.00\n"
        "1|2|1|12|361|3|2002|3390300000000000000|1101|1000.00\n"
        "1|3|1|10|301|2|2001|3390300100000000000|-|2500.50\n";
    const std::string twice =
        "1|2|1|12|361|3|2002|3390300000000000000|1001|1000.00\n"
        "1|2|1|12|361|3|2002|3390300000000000000|1001|1000.00\n"
        "1|2|1|12|361|3|2002|3390300000000000000|1101|1000.00\n"
        "1|2|1|12|361|3|2002|3390300000000000000|1101|1000.00\n"
        "1|3|1|10|301|2|2001|3390300100000000000|-|2500.50\n"
        "1|3|1|10|301|2|2001|3390300100000000000|-|2500.50\n";
    const std::vector<Mode> modes = {
        {"pipelined, one transaction", true, once, "4500.50\n"},
        {"one statement at a time", false, twice, "9001.00\n"},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kChart, kAppropriations, kForecast});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        seedStructure(r, "2024");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        r.fx.client->exec(
            "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'exclusão bloqueada'; END $$;"
            "CREATE TRIGGER tgrecusa BEFORE DELETE ON shcontabil.tbdespesaprevista FOR EACH ROW "
            "EXECUTE FUNCTION public.fnrecusa();");
        r.pipelined = m.pipelined;

        run::RunReport report = r.go({kForecast});
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].stats.inserted, 3) << "the rows are still loaded";
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find("Erro ao limpar a Previsão da Despesa. "), std::string::npos) << log;
        EXPECT_NE(log.find("exclusão bloqueada"), std::string::npos) << log;
        EXPECT_EQ(forecasts(r), m.forecastsAfter);
        EXPECT_EQ(budgeted(r), m.budgetedAfter) << "the view as the refresh left it";
    }
}
