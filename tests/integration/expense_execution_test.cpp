// Expense execution for every source system and query form, end to end through the run driver
// after the expense chart and the appropriations: the window from the start month replaced and
// the months before it left as they were, a second run ending the same, the view refreshed; a
// failing clearing reads nothing and still refreshes.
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
const char* const kExecution = "flexecucaodespesa";

// The budget structure the appropriations find their ids in, for the codes the execution
// fixtures use.
void seedStructure(ItemInstallation& r, const std::string& year) {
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
        year +
        ", c FROM unnest(ARRAY[1, 2, 3, 10, 20, 30]) c;"
        "INSERT INTO shcontabil.tbprojetoatividade (idprojetoatividade, cdanoexercicio, "
        "cdprojetoatividade) SELECT row_number() OVER (), " +
        year +
        ", c FROM unnest(ARRAY[25, 26, 1001, 2001, 2002, 2015]) c;"
        "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, cdanoexercicio, "
        "cdvinculorecurso, idusuariolog) SELECT row_number() OVER (), " +
        year + ", c, 1 FROM unnest(ARRAY[1, 2, 100, 101, 1001, 1101, 105000100, 101010103]) c;");
}

// month|nine codes of the appropriation|analytic account|committed|liquidated|paid of every
// execution row, by month and codes ('-': no appropriation or account found).
std::string executions(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT dx.cdmesexecucao || '|' || coalesce(de.cdunidadegestora::text, '-') || '|' || "
        "coalesce(de.cdorgao::text, '-') || '|' || coalesce(de.cdunidade::text, '-') || '|' || "
        "coalesce(de.cdfuncao::text, '-') || '|' || coalesce(de.cdsubfuncao::text, '-') || '|' "
        "|| coalesce(de.cdprograma::text, '-') || '|' || coalesce(de.cdprojetoatividade::text, "
        "'-') || '|' || coalesce(de.cdcontadespesa::text, '-') || '|' || "
        "coalesce(de.cdvinculorecurso::text, '-') || '|' || coalesce(pd.cdcontadespesa::text, "
        "'-') || '|' || coalesce(dx.vlempenhado::text, 'null') || '|' || "
        "coalesce(dx.vlliquidado::text, 'null') || '|' || coalesce(dx.vlpago::text, 'null') FROM "
        "shcontabil.tbdespesaexecutada dx LEFT JOIN shcontabil.vwdespesa de ON de.iddespesa = "
        "dx.iddespesa LEFT JOIN shcontabil.tbplanodespesa pd ON pd.idplanodespesa = "
        "dx.idcontadespesaanalitica ORDER BY 1");
}

// committed|liquidated|paid over the refreshed view.
std::string executed(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(sum(vlempenhado), 0) || '|' || coalesce(sum(vlliquidado), 0) || '|' || "
        "coalesce(sum(vlpago), 0) FROM shcontabil.vworcamentoexecucaodespesa");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    std::vector<std::pair<std::string, std::string>> settings;  // CONFIGURACOES keys
    std::string level;        // flnivelorcamento of the year; empty: no row
    std::string wholeYear;    // execution rows after a run from month 1
    std::string fromMonth4;   // the rows from month 4 on read by a run from month 4
    std::string executedAll;  // the view's totals after the run from month 1
};

void replacesTheWindowFromTheStartMonth(const SystemCase& c) {
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {kChart, kAppropriations, kExecution});
    r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
    r.set("MES_SINCRONIZACAO_CONTABIL", "1");
    for (const auto& [key, value] : c.settings)
        r.set(key, value);
    seedStructure(r, c.year);
    if (!c.level.empty())
        r.fx.client->exec("INSERT INTO shglobal.tbconfiguracao VALUES (" + c.year + ", '" +
                          c.level + "')");

    run::RunReport first = r.go();
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    ASSERT_EQ(first.items.size(), 3u);
    EXPECT_EQ(first.items[2].stats.inserted, lines(c.wholeYear));
    EXPECT_EQ(executions(r), c.wholeYear)
        << "each month's net amounts on the appropriation and analytic account of its codes";
    EXPECT_EQ(executed(r), c.executedAll) << "the view is refreshed after the execution";
    const std::string log = r.fx.logText();
    EXPECT_NE(log.find("Execução das Despesas sincronizadas com sucesso!"), std::string::npos)
        << log;

    // Months before the start month keep what they hold, even when it differs from the source.
    r.fx.client->exec(
        "UPDATE shcontabil.tbdespesaexecutada SET vlpago = vlpago + 0.01 WHERE cdmesexecucao < 4");
    const std::string kept = rowsBeforeMonth(executions(r), 4);
    r.set("MES_SINCRONIZACAO_CONTABIL", "4");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run from month 4, #" + std::to_string(run));
        run::RunReport report = r.go({kExecution});
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(report.items[0].stats.inserted, lines(c.fromMonth4));
        EXPECT_EQ(executions(r), kept + c.fromMonth4)
            << "months 1 to 3 left as they were, 4 to 12 replaced, not added to";
    }
}

}  // namespace

TEST(ExpenseExecution, EverySourceSystemReplacesTheMonthsFromTheStartMonthAndRefreshesTheView) {
    const std::string ipmFrom4 =
        "4|1|2|1|12|361|3|2002|3390300000000000000|1001|3390300100000000000|500.00|400.00|300.00\n"
        // Liquidation and payment reversals only.
        "5|1|2|1|12|361|3|2002|3390300000000000000|1001|3390300100000000000|0.00|-50.00|-20.00\n"
        // Carried from 2024: the link recorded for 2025.
        "6|1|3|1|10|301|2|2001|3390300000000000000|1101|3390300200000000000|250.50|0.00|0.00\n"
        "7|1|2|1|12|361|3|2002|3390300000000000000|1001|3390300100000000000|-100.00|0.00|0.00\n";
    const std::string sapoFrom4 =
        "4|1|3|1|10|301|2|2001|3390300000000000000|101010103|3390300100000000000|0.00|400.00|"
        "300.00\n"
        "5|1|3|1|10|301|2|2001|3390300000000000000|101010103|3390300100000000000|0.00|-50.00|"
        "-20.00\n"
        "6|1|3|1|10|301|2|2001|3390300000000000000|101010103|3390300000000000000|200.00|0.00|"
        "0.00\n"
        "7|1|3|1|10|301|2|2001|3390300000000000000|101010103|3390300000000000000|-30.00|0.00|"
        "0.00\n";
    const std::string pronimFrom4 =
        // A decimal comma, an empty amount; May is of 2023 in the source.
        "4|1|3|1|10|301|2|2001|3390300000000000000|1001|3390300100000000000|250.50|0.00|null\n"
        "5|1|3|1|10|301|2|2001|3390300000000000000|1001|3390300100000000000|10.00|10.00|10.00\n"
        "7|1|3|1|10|301|2|2001|3390300000000000000|1001|3390300000000000000|-20.00|0.00|0.00\n";
    const std::string elotechFrom4 =
        // Two cards of April summed; June holds annulments and their reversal only.
        "4|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|150.00|90.00|-5.00\n"
        "6|1|3|1|10|301|2|2001|3390300000000000000|1|3390300000000000000|-25.00|0.00|0.00\n"
        "9|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|80.00|80.00|80.00\n";
    // e-Pública by budget level: the modality takes the commitment's element for the analytic
    // account, the element level the appropriation's (an account the chart lacks).
    const std::string modality = "|3|1|1|4|122|10|26|3339000000000000000|101|3339030010000000000|";
    const std::string element = "|3|1|1|4|122|10|26|3339004000000000000|101|-|";
    const std::string publicaFrom4[] = {
        "4" + modality + "0.00|400.00|300.00\n5" + modality + "0.00|-50.00|-20.00\n6" + modality +
            "200.00|0.00|0.00\n7" + modality + "-30.00|0.00|0.00\n",
        "4" + element + "0.00|400.00|300.00\n5" + element + "0.00|-50.00|-20.00\n6" + element +
            "200.00|0.00|0.00\n7" + element + "-30.00|0.00|0.00\n"};
    const std::string equiplanoFrom4 =
        "4|1|2|1|12|301|1|1001|3390300000000000000|1|3390300100000000000|500.00|400.00|300.00\n"
        // Liquidation and payment reversals only, then a commitment reversal only.
        "5|1|2|1|12|301|1|1001|3390300000000000000|1|3390300100000000000|0.00|-50.00|-20.00\n"
        "6|1|2|1|12|301|1|1001|3390300000000000000|1|3390300000000000000|40.00|0.00|0.00\n"
        "7|1|2|1|12|301|1|1001|3390300000000000000|1|3390300100000000000|-100.00|0.00|0.00\n";
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         "2025",
         {},
         "",
         "2|1|2|1|12|361|3|2002|3390300000000000000|1001|3390300100000000000|-10.00|0.00|0.00\n"
         "3|1|2|1|12|361|3|2002|3390300000000000000|1001|3390300100000000000|1000.00|1000.00|"
         "1000.00\n" +
             ipmFrom4,
         ipmFrom4,
         "1640.50|1350.00|1280.00\n"},
        {"Betha Sapo (ODBC), six element characters",
         sapoSource,
         "2025",
         {{"CODIGOCLIENTE", "195"}},
         "",
         "3|1|3|1|10|301|2|2001|3390300000000000000|101010103|3390300100000000000|1000.00|0.00|"
         "0.00\n" +
             sapoFrom4,
         sapoFrom4,
         "1170.00|350.00|280.00\n"},
        {"Pronim (SQL Server, replayed)",
         pronimSource,
         "2024",
         {},
         "",
         "3|1|3|1|10|301|2|2001|3390300000000000000|1001|3390300100000000000|1000.00|400.00|"
         "300.00\n" +
             pronimFrom4,
         pronimFrom4,
         "1240.50|410.00|310.00\n"},
        {"Elotech (PostgreSQL)",
         elotechSource,
         "2024",
         {},
         "",
         "3|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|1000.00|400.00|320.00\n" +
             elotechFrom4,
         elotechFrom4,
         "1205.00|570.00|395.00\n"},
        {"Elotech (Oracle, replayed)",
         elotechOracleSource,
         "2024",
         {},
         "",
         "3|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|1000.00|400.00|320.00\n" +
             elotechFrom4,
         elotechFrom4,
         "1205.00|570.00|395.00\n"},
        {"e-Pública (MariaDB), modality level (no setting for the year)",
         publicaExpenseExecutionSource,
         "2024",
         {},
         "",
         "3" + modality + "1000.00|0.00|0.00\n" + publicaFrom4[0],
         publicaFrom4[0],
         "1170.00|350.00|280.00\n"},
        {"e-Pública (MariaDB), element level",
         publicaExpenseExecutionSource,
         "2024",
         {{"FL_ESTADO", "SC"}},
         "E",
         "3" + element + "1000.00|0.00|0.00\n" + publicaFrom4[1],
         publicaFrom4[1],
         "1170.00|350.00|280.00\n"},
        {"Equiplano (Firebird)",
         equiplanoSource,
         "2024",
         {},
         "",
         "3|1|2|1|12|301|1|1001|3390300000000000000|1|3390300100000000000|1000.00|1000.00|"
         "1000.00\n" +
             equiplanoFrom4,
         equiplanoFrom4,
         "1440.00|1350.00|1280.00\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        replacesTheWindowFromTheStartMonth(c);
    }
}

// A clearing the client database refuses fails the item and nothing is read, yet the view is
// refreshed once the item's transaction is over, in either write mode.
TEST(ExpenseExecution, AFailedClearingReadsNothingAndStillRefreshesTheView) {
    struct Mode {
        const char* what;
        bool pipelined;
        std::string executedAfter;  // the view's totals after the failed run
    };
    const std::vector<Mode> modes = {
        {"pipelined, one transaction", true, "1640.50|1350.00|1281.00\n"},
        {"one statement at a time", false, "1640.50|1350.00|1281.00\n"},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kChart, kAppropriations, kExecution});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        seedStructure(r, "2025");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        const std::string before = executions(r);
        // A change the view has not seen yet, then a clearing that is refused.
        r.fx.client->exec(
            "UPDATE shcontabil.tbdespesaexecutada SET vlpago = vlpago + 1 WHERE cdmesexecucao = 4;"
            "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'exclusão bloqueada'; END $$;"
            "CREATE TRIGGER tgrecusa BEFORE DELETE ON shcontabil.tbdespesaexecutada FOR EACH ROW "
            "EXECUTE FUNCTION public.fnrecusa();");
        r.pipelined = m.pipelined;

        run::RunReport report = r.go({kExecution});
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].stats.read, 0) << "the source is not read";
        EXPECT_EQ(report.items[0].stats.inserted, 0);
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find("Erro ao limpar a Execução da Despesa. "), std::string::npos) << log;
        EXPECT_NE(log.find("exclusão bloqueada"), std::string::npos) << log;
        EXPECT_EQ(executed(r), m.executedAfter) << "the view as the refresh left it";
        EXPECT_NE(executions(r), before) << "the rows as the update left them";
    }
}

// Elotech ends the item at its first failed row: no later row is written and the view is not
// refreshed. On the fast path the rows before it go back with the item's transaction; the
// measuring mode, which commits each statement, keeps them.
TEST(ExpenseExecution, ElotechStopsAtTheFirstFailedRowWithoutTheRefresh) {
    const std::string march =
        "3|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|1000.00|400.00|320.00\n";
    const std::string april =
        "4|1|3|1|10|301|2|2001|3390300000000000000|1|3390300100000000000|150.00|90.00|-5.00\n";
    struct Mode {
        const char* what;
        bool pipelined;
        bool keepsEarlierRows;  // March and April as written by this run
    };
    const std::vector<Mode> modes = {
        {"pipelined, one transaction", true, false},
        {"one statement at a time", false, true},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        std::unique_ptr<SourceDatabase> source = elotechSource();
        ItemInstallation r(*source, {kChart, kAppropriations, kExecution});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        seedStructure(r, "2024");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        // Rows the view has not seen yet, then a refusal of the third row (June).
        r.fx.client->exec(
            "UPDATE shcontabil.tbdespesaexecutada SET vlpago = vlpago + 1;"
            "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
            "NEW.cdmesexecucao = 6 THEN RAISE EXCEPTION 'mês bloqueado'; END IF; RETURN NEW; "
            "END $$;"
            "CREATE TRIGGER tgrecusa BEFORE INSERT ON shcontabil.tbdespesaexecutada FOR EACH ROW "
            "EXECUTE FUNCTION public.fnrecusa();");
        const std::string before = executions(r);
        r.pipelined = m.pipelined;

        run::RunReport report = r.go({kExecution});
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find("Erro ao sincronizar as Execução da Despesa. "), std::string::npos)
            << log;
        EXPECT_NE(log.find("mês bloqueado"), std::string::npos) << log;
        EXPECT_EQ(executions(r), m.keepsEarlierRows ? march + april : before)
            << "September, after the failed row, is never written";
        EXPECT_EQ(executed(r), "1205.00|570.00|395.00\n") << "the view is not refreshed";
    }
}
