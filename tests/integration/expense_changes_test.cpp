// Expense changes for every source system and query form, end to end through the run driver on
// appropriations already in the client database: the window from the start month replaced and
// the months before it left as they were, a second run ending the same, each source's kinds of
// change, the view refreshed; a failing clearing reads nothing and still refreshes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kChanges = "flalteracaodespesa";

// One appropriation of the year and what it stands on, from its nine codes
// ("ug|body|unit|function|sub-function|program|action|account|link"); present parts are kept.
void seedAppropriation(ItemInstallation& r, const std::string& year, const std::string& codes) {
    std::vector<std::string> c;
    std::size_t at = 0;
    for (std::size_t bar; (bar = codes.find('|', at)) != std::string::npos; at = bar + 1)
        c.push_back(codes.substr(at, bar - at));
    c.push_back(codes.substr(at));
    const std::string& y = year;
    auto next = [](const std::string& id, const std::string& table) {
        return "(SELECT coalesce(max(" + id + "), 0) + 1 FROM shcontabil." + table + ")";
    };
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (" +
        next("idunidadegestora", "tbunidadegestora") + ", " + c[0] +
        ", 'U', 'P', 1) ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tborgao VALUES (" +
        next("idorgao", "tborgao") + ", " + y + ", " + c[1] +
        ", 'O') ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbunidade VALUES (" +
        next("idunidade", "tbunidade") +
        ", (SELECT idorgao FROM shcontabil.tborgao WHERE cdanoexercicio = " + y +
        " AND cdorgao = " + c[1] + "), " + c[2] +
        ", 'U') ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbfuncao VALUES (" +
        next("idfuncao", "tbfuncao") + ", " + y + ", " + c[3] +
        ", 'F') ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbsubfuncao VALUES (" +
        next("idsubfuncao", "tbsubfuncao") + ", " + y + ", " + c[4] +
        ", 'S') ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbprograma (idprograma, cdanoexercicio, cdprograma) VALUES (" +
        next("idprograma", "tbprograma") + ", " + y + ", " + c[5] +
        ") ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbprojetoatividade (idprojetoatividade, cdanoexercicio, "
        "cdprojetoatividade) VALUES (" +
        next("idprojetoatividade", "tbprojetoatividade") + ", " + y + ", " + c[6] +
        ") ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbplanodespesa VALUES (" +
        next("idplanodespesa", "tbplanodespesa") + ", " + y + ", " + c[7] +
        ", 'D', 'S') ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, cdanoexercicio, "
        "cdvinculorecurso, idusuariolog) VALUES (" +
        next("idvinculorecurso", "tbvinculorecurso") + ", " + y + ", " + c[8] +
        ", 1) ON CONFLICT DO NOTHING;"
        "INSERT INTO shcontabil.tbdespesa SELECT " +
        next("iddespesa", "tbdespesa") + ", " + y +
        ", (SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = " +
        c[0] +
        "), og.idorgao, (SELECT idunidade FROM shcontabil.tbunidade WHERE idorgao = og.idorgao AND "
        "cdunidade = " +
        c[2] + "), (SELECT idfuncao FROM shcontabil.tbfuncao WHERE cdanoexercicio = " + y +
        " AND cdfuncao = " + c[3] +
        "), (SELECT idsubfuncao FROM shcontabil.tbsubfuncao WHERE "
        "cdanoexercicio = " +
        y + " AND cdsubfuncao = " + c[4] +
        "), (SELECT idprograma FROM "
        "shcontabil.tbprograma WHERE cdanoexercicio = " +
        y + " AND cdprograma = " + c[5] +
        "), (SELECT idprojetoatividade FROM shcontabil.tbprojetoatividade WHERE cdanoexercicio = " +
        y + " AND cdprojetoatividade = " + c[6] +
        "), (SELECT idplanodespesa FROM shcontabil.tbplanodespesa "
        "WHERE cdanoexercicio = " +
        y + " AND cdcontadespesa = " + c[7] +
        "), (SELECT idvinculorecurso "
        "FROM shcontabil.tbvinculorecurso WHERE cdanoexercicio = " +
        y + " AND cdvinculorecurso = " + c[8] +
        ") FROM shcontabil.tborgao og WHERE og.cdanoexercicio = " + y +
        " AND og.cdorgao = " + c[1] + ";");
}

// month|nine codes of the appropriation|kind|amount of every change, by month, codes and kind.
std::string changes(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ad.cdmesalteracao || '|' || de.cdunidadegestora || '|' || de.cdorgao || '|' || "
        "de.cdunidade || '|' || de.cdfuncao || '|' || de.cdsubfuncao || '|' || de.cdprograma || "
        "'|' || de.cdprojetoatividade || '|' || de.cdcontadespesa || '|' || "
        "de.cdvinculorecurso || '|' || coalesce(ad.fltipoalteracao, 'null') || '|' || "
        "coalesce(ad.vlalteracao::text, 'null') FROM shcontabil.tbalteracaodespesa ad JOIN "
        "shcontabil.vwdespesa de ON de.iddespesa = ad.iddespesa ORDER BY ad.cdmesalteracao, "
        "de.cdorgao, ad.fltipoalteracao");
}

// The changes over the refreshed view.
std::string changedInView(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(sum(vlalterado), 0) FROM shcontabil.vworcamentoexecucaodespesa");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    std::vector<std::string> appropriations;  // nine codes each
    std::string level;                        // flnivelorcamento of the year; empty: no row
    std::string before4;         // the changes of months 1 to 3 after a run from month 1
    std::string fromMonth4;      // those from month 4 on, after a run from month 1 or 4
    long long insertedFrom4;     // rows a run from month 4 writes
    std::string changedAll;      // the view's sum after the run from month 1
    std::string clientSql = "";  // more of the client's own data
};

void replacesTheWindowFromTheStartMonth(const SystemCase& c) {
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {kChanges});
    r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
    r.set("MES_SINCRONIZACAO_CONTABIL", "1");
    for (const std::string& a : c.appropriations)
        seedAppropriation(r, c.year, a);
    if (!c.level.empty())
        r.fx.client->exec("INSERT INTO shglobal.tbconfiguracao VALUES (" + c.year + ", '" +
                          c.level + "')");
    if (!c.clientSql.empty())
        r.fx.client->exec(c.clientSql);

    run::RunReport first = r.go();
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(changes(r), c.before4 + c.fromMonth4)
        << "each month's net change per kind on the appropriation of its codes";
    EXPECT_EQ(changedInView(r), c.changedAll) << "the view is refreshed after the changes";
    const std::string log = r.fx.logText();
    EXPECT_NE(log.find("Alterações das Despesas sincronizadas com sucesso!"), std::string::npos)
        << log;

    // Months before the start month keep what they hold, even when it differs from the source.
    r.fx.client->exec(
        "UPDATE shcontabil.tbalteracaodespesa SET vlalteracao = vlalteracao + 0.01 "
        "WHERE cdmesalteracao < 4");
    const std::string kept = rowsBeforeMonth(changes(r), 4);
    r.set("MES_SINCRONIZACAO_CONTABIL", "4");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run from month 4, #" + std::to_string(run));
        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(report.items[0].stats.inserted, c.insertedFrom4);
        EXPECT_EQ(changes(r), kept + c.fromMonth4)
            << "months 1 to 3 left as they were, 4 to 12 replaced, not added to";
    }
}

// Every line of `rows` ("month|kind|amount") with an appropriation's nine codes after its month.
std::string on(const std::string& codes, const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) {
        const std::size_t bar = row.find('|');
        out += row.substr(0, bar + 1) + codes + row.substr(bar) + "\n";
    }
    return out;
}

}  // namespace

// The kinds of change, one source's codes to the letters written, are in each case's rows:
// IPM A/S/E/T by the funding of the lot's reduction (reductions A), Betha A/S/E or none by the
// origin, Pronim none, Elotech the decree's resource as read, e-Pública S/A/E/X by level,
// Equiplano A/E/S/O/T or R.
TEST(ExpenseChanges, EverySourceSystemReplacesTheMonthsFromTheStartMonthAndRefreshesTheView) {
    const std::string ipmA = "1|2|1|12|361|3|2002|3390300000000000000|1001";
    const std::string ipmB = "1|3|1|10|301|2|2001|3390300000000000000|1101";
    const std::string sapo = "1|3|1|10|301|2|2001|3390300000000000000|101010103";
    const std::string pronim = "1|3|1|10|301|2|2001|3390300000000000000|1001";
    const std::string elotech = "1|3|1|10|301|2|2001|3390300000000000000|1";
    const std::string modality = "3|1|1|4|122|10|26|3339000000000000000|101";
    const std::string element = "3|1|1|4|122|10|26|3339004000000000000|101";
    const std::string equiplano = "1|2|1|12|301|1|1001|3390300000000000000|1";
    // IPM: additions funded by an annulment (A), surplus (S), excess (E, credit type 5
    // negative), nothing in the lot (T); reductions (A); the reduction funded by surplus left out.
    const std::string ipmFrom4 = on(ipmA, {"4|S|300.00"}) + on(ipmB, {"5|E|-200.00"}) +
                                 on(ipmA, {"6|T|50.00"}) + on(ipmB, {"6|A|-70.00"});
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         "2025",
         {ipmA, ipmB},
         "",
         on(ipmA, {"2|A|100.00"}) + on(ipmB, {"2|A|-100.00"}),
         ipmFrom4,
         4,
         "80.00\n",
         // The acts that follow the changes register their laws and decrees under these.
         "INSERT INTO shglobal.tbcategoriatextojuridico VALUES (1, 'Lei'), (2, 'Decreto')"},
        // Origins 1, 2, 3 and two no letter maps to (one change of no kind, summed); type 2
        // reduces.
        {"Betha Sapo (ODBC)",
         sapoSource,
         "2025",
         {sapo},
         "",
         on(sapo, {"3|A|1000.00"}),
         on(sapo, {"4|S|300.00", "6|E|250.00", "7||-25.00"}),
         3,
         "1525.00\n"},
        // A decimal comma; May is of 2023 in the source; no kind.
        {"Pronim (SQL Server, replayed), nothing cleared",
         pronimSource,
         "2024",
         {pronim},
         "",
         on(pronim, {"3||1000.00"}),
         on(pronim, {"4||250.50", "5||10.00", "6||-30.00"}),
         0,
         "1230.50\n"},
        // The decree's resource as read; 'R' reduces.
        {"Elotech (PostgreSQL), earlier months read again",
         elotechChangesSource,
         "2024",
         {elotech},
         "",
         on(elotech, {"3|S|1000.00"}),
         on(elotech, {"4|E|250.00", "6|A|-80.00"}),
         2,
         "1170.00\n"},
        {"Elotech (Oracle, replayed)",
         elotechOracleSource,
         "2024",
         {elotech},
         "",
         on(elotech, {"3|S|1000.00"}),
         on(elotech, {"4|E|250.00", "6|A|-80.00"}),
         2,
         "1170.00\n"},
        // Credit source 1 is S at element level and E at modality level; 71 is read only at
        // element level, 52 only at modality level, both negative.
        {"e-Pública (MariaDB), modality level (no setting for the year)",
         publicaExpenseExecutionSource,
         "2024",
         {modality},
         "",
         on(modality, {"3|S|1000.00"}),
         on(modality, {"4|A|300.00", "6|E|250.00", "8|E|-60.00"}),
         3,
         "1490.00\n"},
        {"e-Pública (MariaDB), element level",
         publicaExpenseExecutionSource,
         "2024",
         {element},
         "E",
         on(element, {"3|S|1000.00"}),
         on(element, {"4|A|300.00", "6|S|250.00", "7|X|-40.00"}),
         3,
         "1510.00\n"},
        // Kinds of resource 1 A, 3 S, 2 E and one outside 1..5 (R); type 2 reduces.
        {"Equiplano (Firebird)",
         equiplanoSource,
         "2024",
         {equiplano},
         "",
         on(equiplano, {"3|A|1000.00"}),
         on(equiplano, {"4|S|300.00", "6|E|-80.00", "7|R|25.00"}),
         3,
         "1245.00\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        replacesTheWindowFromTheStartMonth(c);
    }
}

// A clearing the client database refuses fails the item and nothing is read, yet the view is
// refreshed once the item's transaction is over, in either write mode.
TEST(ExpenseChanges, AFailedClearingReadsNothingAndStillRefreshesTheView) {
    const std::string elotech = "1|3|1|10|301|2|2001|3390300000000000000|1";
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "pipelined, one transaction" : "one statement at a time");
        std::unique_ptr<SourceDatabase> source = elotechChangesSource();
        ItemInstallation r(*source, {kChanges});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        seedAppropriation(r, "2024", elotech);
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        // A change the view has not seen yet, then a clearing that is refused.
        r.fx.client->exec(
            "UPDATE shcontabil.tbalteracaodespesa SET vlalteracao = vlalteracao + 1 WHERE "
            "cdmesalteracao = 4;"
            "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'exclusão bloqueada'; END $$;"
            "CREATE TRIGGER tgrecusa BEFORE DELETE ON shcontabil.tbalteracaodespesa FOR EACH ROW "
            "EXECUTE FUNCTION public.fnrecusa();");
        const std::string before = changes(r);
        r.pipelined = pipelined;

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].stats.read, 0) << "the source is not read";
        EXPECT_EQ(report.items[0].stats.inserted, 0);
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find("Erro ao limpar as Alterações da Despesa. "), std::string::npos) << log;
        EXPECT_NE(log.find("exclusão bloqueada"), std::string::npos) << log;
        EXPECT_EQ(changes(r), before) << "the changes are as they were";
        EXPECT_EQ(changedInView(r), "1171.00\n") << "the view as the refresh left it";
    }
}
