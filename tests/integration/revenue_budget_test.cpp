// The revenue budget and collection items for every source system and query form, end to end
// through the run driver (real PostgreSQL, ODBC, MariaDB and Firebird sources; replay for SQL
// Server and Oracle): the rows each writes, the month window, the Elotech stage and the
// alterations that follow the Elotech and Equiplano collection, the refresh of the view of
// budgeted and collected revenue, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kBudget = "florcamentoreceita";
const char* const kCollection = "flarrecadacaoreceita";

// The look-ups the items resolve codes against, as earlier items would have copied them:
// managing units, and the resource links and revenue accounts of 2025 (links and accounts as
// blank-separated codes).
void seedLookUps(ItemInstallation& r, const std::string& units, const std::string& links,
                 const std::string& accounts) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora SELECT u, u, 'UNIDADE ' || u, 'P', 1 FROM "
        "unnest(string_to_array('" +
        units +
        "', ' ')::integer[]) AS u;"
        "INSERT INTO shcontabil.tbvinculorecurso SELECT 100 + row_number() OVER (), 2025, l, "
        "'VÍNCULO ' || l, NULL, 1 FROM unnest(string_to_array('" +
        links +
        "', ' ')::bigint[]) AS l;"
        "INSERT INTO shcontabil.tbplanoreceita SELECT 200 + row_number() OVER (), 2025, c, "
        "'CONTA ' || c, 'N' FROM unnest(string_to_array('" +
        accounts + "', ' ')::numeric[]) AS c;");
}

std::string budgetRows(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT pr.cdcontareceita || '|' || ug.cdunidadegestora || '|' || vr.cdvinculorecurso || "
        "'|' || ro.vlorcado FROM shcontabil.tbreceitaorcada ro JOIN shcontabil.tbplanoreceita pr "
        "USING (idplanoreceita) JOIN shcontabil.tbunidadegestora ug USING (idunidadegestora) "
        "JOIN shcontabil.tbvinculorecurso vr USING (idvinculorecurso) WHERE ro.cdanoexercicio = "
        "2025 ORDER BY 1");
}

std::string collectionRows(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT pr.cdcontareceita || '|' || ug.cdunidadegestora || '|' || vr.cdvinculorecurso || "
        "'|' || ra.cdmesreferencia || '|' || ra.fldeducaofundeb || '|' || ra.vlarrecadado FROM "
        "shcontabil.tbreceitaarrecadada ra JOIN shcontabil.tbplanoreceita pr USING "
        "(idplanoreceita) JOIN shcontabil.tbunidadegestora ug USING (idunidadegestora) JOIN "
        "shcontabil.tbvinculorecurso vr USING (idvinculorecurso) ORDER BY ra.cdmesreferencia, 1");
}

std::string alterationRows(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT pr.cdcontareceita || '|' || ug.cdunidadegestora || '|' || vr.cdvinculorecurso || "
        "'|' || al.cdmesalteracao || '|' || al.fltipoalteracao || '|' || al.vlalteracao FROM "
        "shcontabil.tbalteracaoreceita al JOIN shcontabil.tbplanoreceita pr USING "
        "(idplanoreceita) JOIN shcontabil.tbunidadegestora ug USING (idunidadegestora) JOIN "
        "shcontabil.tbvinculorecurso vr USING (idvinculorecurso) ORDER BY al.cdmesalteracao, 1");
}

// The view as the portal reads it: account|budget|alterations|collection.
std::string viewRows(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdcontareceita || '|' || vlorcado || '|' || vlalteracao || '|' || vlarrecadado "
        "FROM shcontabil.vworcamentoexecucaoreceita ORDER BY 1");
}

// A statement on `table` that the client database refuses: `when` is a condition on the
// row (NEW / OLD) or "true"; `event` is INSERT or DELETE.
void refuse(ItemInstallation& r, const std::string& table, const std::string& event,
            const std::string& when = "true") {
    const std::string name = "recusa_" + std::to_string(std::hash<std::string>{}(table + event));
    r.fx.client->exec(
        "CREATE FUNCTION public." + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " +
        when + " THEN RAISE EXCEPTION 'recusado pelo teste'; END IF; RETURN " +
        (event == "DELETE" ? "OLD" : "NEW") + "; END $$; CREATE TRIGGER " + name + " BEFORE " +
        event + " ON " + table + " FOR EACH ROW EXECUTE FUNCTION public." + name + "();");
}

struct Source {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string state = "SC";  // FL_ESTADO
};

struct BudgetCase {
    Source source;
    std::string units, links, accounts;  // look-ups the rows need
    std::string rows;                    // account|unit|link|amount, by account
    long long statements = 0;            // rows written, when not one per row
};

}  // namespace

TEST(RevenueBudget, EverySourceSystemAndQueryFormReplacesTheYearsBudgetAndRefreshesTheView) {
    const std::vector<BudgetCase> cases = {
        {{"IPM (PostgreSQL)", ipmSource},
         "1 2",
         "1001",
         "4111250010000000000 9111250010000000000",
         // Deduction accounts negative; one account in two units.
         "4111250010000000000|1|1001|1000.50\n"
         "4111250010000000000|2|1001|200.00\n"
         "9111250010000000000|1|1001|-500.00\n"},
        {{"Betha Sapo (ODBC)", sapoRevenueBudgetSource},
         "1",
         "105000100",
         "4111250100000000000 4911250100000000000 9111250200000000000",
         // Everything not beginning with 4 is negative; 49... stays 49... and positive.
         "4111250100000000000|1|105000100|1000.00\n"
         "4911250100000000000|1|105000100|100.00\n"
         "9111250200000000000|1|105000100|-50.00\n"},
        {{"Betha Sapo (ODBC) in Paraná", sapoRevenueBudgetSource, "PR"},
         "1",
         "105000100",
         "4111250100000000000 9111250100000000000 9111250200000000000",
         // 49... becomes 91... and negative.
         "4111250100000000000|1|105000100|1000.00\n"
         "9111250100000000000|1|105000100|-100.00\n"
         "9111250200000000000|1|105000100|-50.00\n"},
        {{"Pronim (SQL Server, replayed)", pronimSource},
         "1",
         "1001 1002",
         "4111250010000000000 9111250010000000000",
         "4111250010000000000|1|1001|1500.00\n"
         "4111250010000000000|1|1002|250.25\n"
         "9111250010000000000|1|1001|-300.00\n"},
        {{"Elotech (PostgreSQL)", elotechSource},
         "1 2",
         "10 11 12",
         "4111250010000000000 4170000000000000000 9111250010000000000",
         // 33.33/33.33/33.34 of 100.01: the rounded shares, none above 50 %. 25/75: the larger
         // takes the remainder. Unit 2's account follows unit 1's same account: its remainder
         // is 200.00 - 80.00, not less unit 1's shares.
         "4111250010000000000|1|10|33.33\n"
         "4111250010000000000|1|11|33.33\n"
         "4111250010000000000|1|12|33.34\n"
         "4170000000000000000|1|10|25.00\n"
         "4170000000000000000|1|11|75.01\n"
         "4170000000000000000|2|10|80.00\n"
         "4170000000000000000|2|11|120.00\n"
         "9111250010000000000|2|10|20.00\n"},
        {{"Elotech (Oracle, replayed)", elotechOracleSource},
         "1 2",
         "10 11",
         "411125001 4170 911125001",
         // The raw code after the 4 or 9.
         "411125001|1|10|40.00\n"
         "4170|1|10|25.00\n"
         "4170|1|11|75.01\n"
         "4170|2|10|80.00\n"
         "4170|2|11|120.00\n"
         "911125001|1|10|-5.00\n"},
        {{"e-Pública (MariaDB)", publicaRevenueBudgetSource},
         "1 3",
         "100 101 102 10000",
         "4111250010000000000 4111250020000000000 9111250010000000000",
         // 33.33/33.33/33.34 of 100.01: the largest takes the remainder (33.35), and 50.00 of
         // a second revenue of that account and link is added; unit 1's amount for the same
         // account and link stays its own. 30/30/40: 30.00, 30.00, 40.01. A revenue without
         // share goes to link 10000; a revenue type without account is left out.
         "4111250010000000000|1|101|20.00\n"
         "4111250010000000000|3|100|33.35\n"
         "4111250010000000000|3|101|83.33\n"
         "4111250010000000000|3|102|33.33\n"
         "4111250020000000000|3|100|30.00\n"
         "4111250020000000000|3|101|30.00\n"
         "4111250020000000000|3|102|40.01\n"
         "9111250010000000000|3|10000|10.00\n",
         9},
        {{"Equiplano (Firebird)", equiplanoRevenueBudgetSource},
         "1",
         "1 2",
         "4111250010000000000 4171500000000000000 9171500000000000000",
         // Operation type 5 on the 9-account, negative; a zero forecast left out.
         "4111250010000000000|1|1|1000.00\n"
         "4171500000000000000|1|2|600.00\n"
         "9171500000000000000|1|2|-120.00\n"},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.source.system);
        std::unique_ptr<SourceDatabase> source = c.source.make();
        ItemInstallation r(*source, {kBudget});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
        r.set("FL_ESTADO", c.source.state);
        seedLookUps(r, c.units, c.links, c.accounts);
        // Last year's budget is never touched; this year's old rows are replaced.
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbplanoreceita VALUES (900, 2024, 4999, 'ANTIGA', 'S');"
            "INSERT INTO shcontabil.tbvinculorecurso VALUES (900, 2024, 1, 'ANTIGO', NULL, 1);"
            "INSERT INTO shcontabil.tbreceitaorcada VALUES (1, 900, " +
            c.units.substr(0, c.units.find(' ')) +
            ", 900, 2024, 77.00), (2, 201, (SELECT min(idunidadegestora) FROM "
            "shcontabil.tbunidadegestora), 101, 2025, 12345.00)");
        const long long expected = c.statements ? c.statements : lines(c.rows);

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            run::RunReport report = r.go();
            ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
            EXPECT_EQ(report.items[0].stats.inserted, expected);
            EXPECT_EQ(budgetRows(r), c.rows) << "the year's budget as the source gives it";
            EXPECT_EQ(r.fx.client->query("SELECT vlorcado FROM shcontabil.tbreceitaorcada WHERE "
                                         "cdanoexercicio = 2024"),
                      "77.00\n")
                << "another year's budget stays";
            EXPECT_NE(r.fx.logText().find("Orçamento da Receita sincronizado com sucesso!"),
                      std::string::npos);
            EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
        }
        EXPECT_EQ(r.fx.client->query(
                      "SELECT count(*) FROM shcontabil.vworcamentoexecucaoreceita v WHERE "
                      "vlorcado <> (SELECT sum(vlorcado) FROM shcontabil.tbreceitaorcada o "
                      "WHERE o.idplanoreceita = v.idplanoreceita)"),
                  "0\n")
            << "the refreshed view gives each account its budget";
        EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shcontabil.vworcamentoexecucaoreceita"),
                  r.fx.client->query(
                      "SELECT count(DISTINCT idplanoreceita) FROM shcontabil.tbreceitaorcada"))
            << "the refreshed view holds every budgeted account with its budget";
    }
}

namespace {

struct CollectionCase {
    Source source;
    std::string units, links, accounts;
    std::string rows;         // account|unit|link|month|flag|amount, by month
    std::string alterations;  // account|unit|link|month|kind|amount, by month
};

}  // namespace

// From starting month 3: an old row of February stays, an old row of March is replaced.
TEST(RevenueCollection, EverySourceSystemReplacesTheMonthsFromTheStartingMonth) {
    const std::vector<CollectionCase> cases = {
        {{"IPM (PostgreSQL)", ipmSource},
         "1 2",
         "1001",
         "4111250010000000000 9111250010000000000",
         // Collections less reversals by month; the FUNDEB deduction negative, reduced by
         // its reversal.
         "4111250010000000000|1|1001|2|N|1.00\n"
         "4111250010000000000|1|1001|3|N|400.00\n"
         "9111250010000000000|1|1001|3|S|-50.00\n"
         "4111250010000000000|1|1001|4|N|-25.00\n"
         "4111250010000000000|2|1001|4|N|80.00\n"
         "4111250010000000000|1|1001|12|N|50.00\n",
         ""},
        {{"Betha Sapo (ODBC)", sapoRevenueBudgetSource},
         "1",
         "105000100",
         "4111250010000000000 4111250100000000000 4911250100000000000 9111250200000000000",
         // March: collection 300 and the refund 10 in one row (one month type); April: 200
         // less an annulment of 30; May: a withholding on an earlier year's liquidation.
         "4111250010000000000|1|105000100|2|N|1.00\n"
         "4111250100000000000|1|105000100|3|N|310.00\n"
         "4911250100000000000|1|105000100|3|N|40.00\n"
         "9111250200000000000|1|105000100|3|N|3.00\n"
         "4111250100000000000|1|105000100|4|N|170.00\n"
         "4111250100000000000|1|105000100|5|N|7.00\n",
         ""},
        {{"Betha Sapo (ODBC) in Paraná", sapoRevenueBudgetSource, "PR"},
         "1",
         "105000100",
         "4111250010000000000 4111250100000000000 9111250100000000000 9111250200000000000",
         // 49... as 91... negative; an annulment takes back the collection's own amount.
         "4111250010000000000|1|105000100|2|N|1.00\n"
         "4111250100000000000|1|105000100|3|N|310.00\n"
         "9111250100000000000|1|105000100|3|N|-40.00\n"
         "9111250200000000000|1|105000100|3|N|0.00\n"
         "4111250100000000000|1|105000100|4|N|-100.00\n"
         "4111250100000000000|1|105000100|5|N|7.00\n",
         ""},
        {{"Pronim (SQL Server, replayed)", pronimSource},
         "1",
         "1001",
         "4111250010000000000 9111250010000000000",
         // Every month of the view is offered: February is already there (present); the flag
         // is the table's default.
         "4111250010000000000|1|1001|2|N|1.00\n"
         "4111250010000000000|1|1001|3|N|900.00\n"
         "9111250010000000000|1|1001|3|N|-90.00\n"
         "4111250010000000000|1|1001|4|N|300.00\n",
         ""},
        {{"Elotech (PostgreSQL)", elotechSource},
         "1",
         "10 11 12",
         "4111250010000000000 4170000000000000000 9111250010000000000",
         // March: 100.01 split 33.33/33.33/33.35 less a reversal of 10.00 split
         // 3.33/3.33/3.34; operation type 5 flagged. April: a code of three characters finds
         // its shares (25/75). A revenue without share is not staged.
         "4111250010000000000|1|10|2|N|1.00\n"
         "4111250010000000000|1|10|3|N|30.00\n"
         "4111250010000000000|1|11|3|N|30.00\n"
         "4111250010000000000|1|12|3|N|30.01\n"
         "9111250010000000000|1|10|3|S|8.00\n"
         "4170000000000000000|1|10|4|N|25.00\n"
         "4170000000000000000|1|11|4|N|75.01\n",
         "4111250010000000000|1|10|3|S|1500.00\n"},
        {{"Elotech (Oracle, replayed)", elotechOracleSource},
         "1",
         "10 11",
         "4111250010000000000 411125001 4170",
         "4111250010000000000|1|10|2|N|1.00\n"
         "411125001|1|10|3|N|50.00\n"
         "411125001|1|11|3|N|50.01\n"
         "4170|1|10|4|N|12.00\n",
         "411125001|1|10|3|S|1500.00\n"},
        {{"e-Pública (MariaDB)", publicaRevenueBudgetSource},
         "1 3",
         "101 10000",
         "4111250010000000000 9111250010000000000",
         // A reversal taken off its month; a FUNDEB deduction without resource on link 10000.
         "4111250010000000000|1|101|2|N|1.00\n"
         "4111250010000000000|3|101|3|N|150.00\n"
         "9111250010000000000|3|10000|4|S|-70.00\n",
         ""},
        {{"Equiplano (Firebird)", equiplanoRevenueBudgetSource},
         "1",
         "1 2",
         "4111250010000000000 4171500000000000000 9171500000000000000",
         // The deduction on the FUNDEB account 917... is flagged; a reversal in April. The
         // re-estimate of operation type 5 goes negative on its 9-account, with no kind.
         "4111250010000000000|1|1|2|N|1.00\n"
         "4111250010000000000|1|1|3|N|300.00\n"
         "4111250010000000000|1|1|4|N|-25.00\n"
         "9171500000000000000|1|2|4|S|-40.00\n",
         "9171500000000000000|1|2|3||-1000.00\n"
         "4111250010000000000|1|1|5||250.00\n"},
    };
    for (const CollectionCase& c : cases) {
        SCOPED_TRACE(c.source.system);
        std::unique_ptr<SourceDatabase> source = c.source.make();
        ItemInstallation r(*source, {kCollection});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
        r.set("MES_SINCRONIZACAO_CONTABIL", "3");
        r.set("FL_ESTADO", c.source.state);
        seedLookUps(r, c.units, c.links, c.accounts);
        // Old rows: February stays, March goes; an alteration of February stays, one of
        // March goes.
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbreceitaarrecadada VALUES "
            "(1, 201, (SELECT min(idunidadegestora) FROM shcontabil.tbunidadegestora), 101, "
            "2025, 2, 'N', 1.00),"
            "(2, 201, (SELECT min(idunidadegestora) FROM shcontabil.tbunidadegestora), 101, "
            "2025, 3, 'N', 555.00);"
            "INSERT INTO shcontabil.tbalteracaoreceita VALUES "
            "(1, 201, (SELECT min(idunidadegestora) FROM shcontabil.tbunidadegestora), 101, 2, "
            "'X', 2.00),"
            "(2, 201, (SELECT min(idunidadegestora) FROM shcontabil.tbunidadegestora), 101, 3, "
            "'X', 3.00);");
        const auto oldAlteration = [&](const std::string& monthKindAmount) {
            return r.fx.client->query(
                "SELECT pr.cdcontareceita || '|' || ug.cdunidadegestora || '|' || "
                "vr.cdvinculorecurso || '|" +
                monthKindAmount +
                "' FROM shcontabil.tbplanoreceita pr, shcontabil.tbunidadegestora ug, "
                "shcontabil.tbvinculorecurso vr WHERE pr.idplanoreceita = 201 AND "
                "vr.idvinculorecurso = 101 ORDER BY ug.cdunidadegestora LIMIT 1");
        };
        const std::string february = oldAlteration("2|X|2.00");
        const std::string march = oldAlteration("3|X|3.00");
        const bool alters = !c.alterations.empty();

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            run::RunReport report = r.go();
            ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
            EXPECT_EQ(collectionRows(r), c.rows) << "the window as the source gives it";
            EXPECT_EQ(alterationRows(r), february + (alters ? c.alterations : march))
                << "alterations from the starting month replaced (Elotech, Equiplano only)";
            EXPECT_NE(r.fx.logText().find("Arrecadação da receita sincronizada com sucesso!"),
                      std::string::npos);
            EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
        }
        EXPECT_EQ(
            r.fx.client->query("SELECT count(*) FROM shcontabil.vworcamentoexecucaoreceita v WHERE "
                               "vlarrecadado <> (SELECT sum(vlarrecadado) FROM "
                               "shcontabil.tbreceitaarrecadada a WHERE a.idplanoreceita = "
                               "v.idplanoreceita) OR vlarrecadadomes03 <> (SELECT coalesce(sum("
                               "vlarrecadado), 0) FROM shcontabil.tbreceitaarrecadada a WHERE "
                               "a.idplanoreceita = v.idplanoreceita AND cdmesreferencia = 3)"),
            "0\n")
            << "the refreshed view gives each account its collection, in total and by month";
    }
}

namespace {

// IPM collection with its look-ups and an old row of February (1.00) and of March (555.00).
void ipmCollection(ItemInstallation& r, const std::string& startMonth) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
    r.set("MES_SINCRONIZACAO_CONTABIL", startMonth);
    seedLookUps(r, "1 2", "1001", "4111250010000000000 9111250010000000000");
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbreceitaarrecadada VALUES (1, 201, 1, 101, 2025, "
        "2, 'N', 1.00), (2, 201, 1, 101, 2025, 3, 'N', 555.00)");
}

}  // namespace

TEST(RevenueCollection, TheStartingMonthBoundsWhatIsReplaced) {
    struct Case {
        std::string month;
        std::string rows;
    };
    const Case cases[] = {
        {"1",
         // The whole year: February's collection less its reversal replaces the old row.
         "4111250010000000000|1|1001|2|N|695.00\n"
         "4111250010000000000|1|1001|3|N|400.00\n"
         "9111250010000000000|1|1001|3|S|-50.00\n"
         "4111250010000000000|1|1001|4|N|-25.00\n"
         "4111250010000000000|2|1001|4|N|80.00\n"
         "4111250010000000000|1|1001|12|N|50.00\n"},
        {"12",
         // December only; every earlier month as it was.
         "4111250010000000000|1|1001|2|N|1.00\n"
         "4111250010000000000|1|1001|3|N|555.00\n"
         "4111250010000000000|1|1001|12|N|50.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("starting month " + c.month);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kCollection});
        ipmCollection(r, c.month);
        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(collectionRows(r), c.rows);
    }
}

// A clearing the client database refuses: the item fails, its period is as it was (nothing
// new written, no later step), and the view is refreshed all the same.
TEST(RevenueItems, AFailedClearingFailsTheItemLeavesThePeriodAndStillRefreshesTheView) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        const char* flag;
        std::string refusedTable;
        std::string logLine;  // the clearing's log line begins so
        bool withStatement;
    };
    const Case cases[] = {
        {"IPM budget", ipmSource, kBudget, "shcontabil.tbreceitaorcada",
         "Erro ao limpar o Orçamento da Receita. ", true},
        {"IPM collection", ipmSource, kCollection, "shcontabil.tbreceitaarrecadada",
         "Erro ao limpar a Arrecadação da Receita. ", true},
        // The alterations that follow must not turn the failure into a success.
        {"Equiplano collection", equiplanoRevenueBudgetSource, kCollection,
         "shcontabil.tbreceitaarrecadada", "Erro ao limpar a Arrecadação da Receita. ", true},
        {"Elotech final table", elotechSource, kCollection, "shcontabil.tbreceitaarrecadada",
         "Erro ao limpar a Arrecadação da Receita. ", true},
        // A stage not cleared would republish stale amounts: nothing is loaded.
        {"Elotech stage", elotechSource, kCollection, "shsincronizacao.tbreceitaarrecadadatmp",
         "Erro ao limpar a Tabela Temporária de Arrecadação da Receita. ERROR:  recusado pelo "
         "teste",
         false},
        {"Elotech alterations", elotechSource, kCollection, "shcontabil.tbalteracaoreceita",
         "Erro ao Excluir as Alterações da Receita. ERROR:  recusado pelo teste", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {c.flag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
        r.set("MES_SINCRONIZACAO_CONTABIL", "3");
        seedLookUps(r, "1 2", "1 2 10 11 12 1001",
                    "4111250010000000000 4170000000000000000 9111250010000000000 "
                    "4171500000000000000 9171500000000000000");
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbreceitaorcada VALUES (1, 201, 1, 101, 2025, 10.00);"
            "INSERT INTO shcontabil.tbreceitaarrecadada VALUES (1, 201, 1, 101, 2025, 3, 'N', "
            "20.00);"
            "INSERT INTO shcontabil.tbalteracaoreceita VALUES (1, 201, 1, 101, 3, 'X', 30.00);"
            "INSERT INTO shsincronizacao.tbreceitaarrecadadatmp VALUES (1, 1, 2025, 3, 201, 101, "
            "'N', 40.00);");
        refuse(r, c.refusedTable, "DELETE");
        const std::string before = budgetRows(r) + collectionRows(r) + alterationRows(r);

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(log.find(c.logLine) != std::string::npos &&
                      log.find(" Sql:DELETE", log.find(c.logLine)) != std::string::npos,
                  c.withStatement)
            << "whether the clearing's line carries its statement\n"
            << log;
        EXPECT_EQ(budgetRows(r) + collectionRows(r) + alterationRows(r), before)
            << "the client tables as they were";
        EXPECT_EQ(r.fx.client->query("SELECT vlarrecadado FROM "
                                     "shsincronizacao.tbreceitaarrecadadatmp"),
                  "40.00\n")
            << "the stage as it was";
        EXPECT_EQ(viewRows(r), "4111250010000000000|10.00|30.00|20.00\n")
            << "the view refreshed after the failure";
    }
}

// The Equiplano item's result is the collection's and the alterations' together.
TEST(RevenueCollection, AFailedEquiplanoCollectionRowFailsTheItemThoughTheAlterationsSucceed) {
    std::unique_ptr<SourceDatabase> source = equiplanoRevenueBudgetSource();
    ItemInstallation r(*source, {kCollection});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
    r.set("MES_SINCRONIZACAO_CONTABIL", "3");
    seedLookUps(r, "1", "1 2", "4111250010000000000 4171500000000000000 9171500000000000000");
    refuse(r, "shcontabil.tbreceitaarrecadada", "INSERT", "NEW.vlarrecadado = -25");

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar a Arrecadação da Receita. "), 1u) << log;
    EXPECT_EQ(log.find("Alterações da Receita. "), std::string::npos)
        << "the alterations themselves went in\n"
        << log;
    EXPECT_EQ(collectionRows(r) + alterationRows(r), "") << "the item's period as it was";
}

// Where the first failed row ends the item (the Elotech stage and load, the alterations),
// nothing after it is written, no later step runs and the view is not refreshed.
TEST(RevenueCollection, AFailedRowOfAStoppingStepEndsTheItemWithoutRefresh) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        std::string table;
        std::string when;
        std::string logLine;
    };
    const Case cases[] = {
        {"Equiplano alterations: the re-estimate of March", equiplanoRevenueBudgetSource,
         "shcontabil.tbalteracaoreceita", "NEW.vlalteracao = -1000",
         "Erro ao sincronizar as Alterações da Receita. "},
        {"Elotech alterations", elotechSource, "shcontabil.tbalteracaoreceita", "true",
         "Erro ao sincronizar as Alterações da Receita. "},
        {"Elotech stage: the first share of March", elotechSource,
         "shsincronizacao.tbreceitaarrecadadatmp", "NEW.vlarrecadado = 33.33",
         "Erro ao sincronizar a Tabela Temporária de Arrecadação da Receita. "},
        {"Elotech load", elotechSource, "shcontabil.tbreceitaarrecadada",
         "NEW.vlarrecadado = 30.00", "Erro ao sincronizar a Arrecadação da Receita. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kCollection});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
        r.set("MES_SINCRONIZACAO_CONTABIL", "3");
        seedLookUps(r, "1", "1 2 10 11 12",
                    "4111250010000000000 4170000000000000000 9111250010000000000 "
                    "4171500000000000000 9171500000000000000");
        // A budget row the view would show once refreshed.
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbreceitaorcada VALUES (1, 201, 1, 101, 2025, 10.00)");
        refuse(r, c.table, "INSERT", c.when);

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_EQ(occurrences(log, c.logLine), 1u) << "one failed row, then nothing\n" << log;
        EXPECT_EQ(collectionRows(r) + alterationRows(r), "") << "no row of the item stays";
        EXPECT_EQ(viewRows(r), "") << "no refresh after a stop";
    }
}
