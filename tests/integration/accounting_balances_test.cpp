// The accounting balances item for every source system, end to end through the run driver
// after the chart: the year's periods replaced from the start month on, the periods before it
// kept, the transfers function called only after a clean load, and what a failed clearing or
// row does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kChart = "flplanocontabil";
const char* const kFlag = "flsaldocontacontabil";
const char* const kSuccess = "Saldos das Contas Contábeis sincronizados com sucesso!";
const char* const kClearPrefix = "Erro ao limpar os Saldos das Contas Contábeis. ";

// code|unit|period|amount by code and period; accounts and units resolved.
std::string balances(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(pc.cdcontacontabil, '<none>') || '|' || coalesce(ug.cdunidadegestora "
        "|| '', '<none>') || '|' || s.cdmesreferencia || '|' || s.vlsaldo FROM "
        "shcontabil.tbsaldocontacontabil s LEFT JOIN shcontabil.tbplanocontabil pc ON "
        "pc.idplanocontabil = s.idplanocontabil LEFT JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = s.idunidadegestora ORDER BY pc.cdcontacontabil, "
        "s.cdmesreferencia");
}

// The transfers function also notes each call in public.tbchamada.
void recordTransferCalls(ItemInstallation& r) {
    r.fx.client->exec(
        "CREATE TABLE IF NOT EXISTS public.tbchamada (n serial, chamada text);"
        "ALTER FUNCTION shcontabil.fnloadtbtransferenciafinanceira(integer, integer) RENAME TO "
        "fnloadtbtransferenciafinanceira_gravada;"
        "CREATE FUNCTION shcontabil.fnloadtbtransferenciafinanceira(pano integer, pmes integer) "
        "RETURNS integer LANGUAGE plpgsql AS $$ BEGIN INSERT INTO public.tbchamada (chamada) "
        "VALUES ('transferencias(' || pano || ',' || pmes || ')'); RETURN "
        "shcontabil.fnloadtbtransferenciafinanceira_gravada(pano, pmes); END $$;");
}

// Periods before the start month with a value no source gives, to see that they stay.
std::string markedBefore(const std::string& rows, int month) {
    std::string out;
    std::size_t at = 0;
    while (at < rows.size()) {
        std::size_t end = rows.find('\n', at);
        std::string line = rows.substr(at, end - at);
        std::size_t p2 = line.find('|', line.find('|') + 1);
        std::size_t p3 = line.find('|', p2 + 1);
        if (std::stoi(line.substr(p2 + 1, p3 - p2 - 1)) < month)
            line = line.substr(0, p3 + 1) + "999.00";
        out += line + "\n";
        at = end + 1;
    }
    return out;
}

// The counts of the item of `flag` in a run.
run::ItemStats statsOf(const run::RunReport& report, const std::string& flag) {
    for (const run::ItemReport& item : report.items)
        if (item.flag == flag)
            return item.stats;
    ADD_FAILURE() << "no item " << flag;
    return {};
}

// The period of a line.
int periodOf(const std::string& line) {
    std::size_t p2 = line.find('|', line.find('|') + 1);
    std::size_t p3 = line.find('|', p2 + 1);
    return std::stoi(line.substr(p2 + 1, p3 - p2 - 1));
}

// The lines of the periods from `first` on, and how many of them lie before `month`.
std::string periodsFrom(const std::string& rows, int first, int month, int& before) {
    std::string out;
    before = 0;
    for (std::size_t at = 0, end; at < rows.size(); at = end + 1) {
        end = rows.find('\n', at);
        const std::string line = rows.substr(at, end - at);
        if (periodOf(line) >= first) {
            out += line + "\n";
            before += periodOf(line) < month ? 1 : 0;
        }
    }
    return out;
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string state;      // FL_ESTADO
    std::string rows;       // after a run from month 1
    std::string transfers;  // transfers the function derived: period|type|amount
    int readFrom;           // the first period a run from month 4 reads
};

void prepare(ItemInstallation& r, const std::string& state) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.set("FL_ESTADO", state);
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1)");
    recordTransferCalls(r);
}

}  // namespace

TEST(AccountingBalances, EverySourceReplacesThePeriodsFromTheStartMonthAndKeepsTheOthers) {
    const std::string ipmRows =
        "1111101000000000000|1|0|1000.00\n"
        "1111101000000000000|1|2|0.00\n"
        "1111101000000000000|1|5|50.25\n"
        "1111101000000000000|1|13|-10.00\n"
        "2111101000000000000|1|0|-1000.00\n"
        "2111101000000000000|1|5|-50.25\n"
        "2111101000000000000|1|13|10.00\n"
        "3511201000000000000|1|2|200.00\n"
        "3511201000000000000|1|6|0.00\n"
        // An account missing from the chart: no account id.
        "<none>|1|5|0.00\n";
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource, "SC", ipmRows, "2|C|200.00\n6|C|0.00\n", 4},
        {"Betha Sapo (ODBC)", sapoSource, "SC",
         "111110100|1|0|1000.00\n"
         "111110100|1|2|0.00\n"
         "111110100|1|5|50.25\n"
         "111110100|1|13|-10.00\n"
         "211110100|1|0|-1000.00\n"
         "211110100|1|5|-50.25\n"
         "211110100|1|13|10.00\n"
         "351120100|1|2|200.00\n"
         // A posting whose account the source does not know.
         "<none>|1|3|30.00\n",
         "2|C|200.00\n", 4},
        {"Pronim (SQL Server, replayed)", pronimSource, "SC",
         "1111101000|1|0|1000.00\n"
         "1111101000|1|2|25.00\n"
         "1111101000|1|5|50.25\n"
         "2111101000|1|0|-1000.00\n"
         "2111101000|1|5|-50.25\n",
         "", 0},
        {"Elotech (PostgreSQL)", elotechSource, "SC",
         // Opening from the previous year's balance; a month that nets to zero gives no row.
         "2111101000000000000|1|0|-1000.00\n"
         "2111101000000000000|1|2|-30.00\n"
         "2111101000000000000|1|5|-50.25\n",
         "", 4},
        {"e-Pública (MariaDB), PE", publicaSource, "PE",
         "1111101000000|1|0|1000.00\n"
         "1111101000000|1|2|0.00\n"
         "1111101000000|1|5|50.25\n"
         "2111101000000|1|0|-1000.00\n"
         "2111101000000|1|5|-50.25\n"
         "3511201000000|1|2|200.00\n",
         "2|C|200.00\n", 1},
        {"e-Pública (MariaDB), other states", publicaSource, "SC",
         "1111101000000|1|0|1000.00\n"
         "1111101000000|1|2|0.00\n"
         "1111101000000|1|5|50.25\n"
         "2111101000000|1|0|-1000.00\n"
         "2111101000000|1|5|-50.25\n"
         "3511201000000|1|2|200.00\n",
         "2|C|200.00\n", 4},
        {"Equiplano (Firebird)", equiplanoSource, "SC",
         // Both sides of an account in one period are one row.
         "111110100|1|0|1000.00\n"
         "111110100|1|2|-200.00\n"
         "111110100|1|5|30.25\n"
         "211110100|1|0|-1000.00\n"
         "211110100|1|5|-30.25\n"
         "351120100|1|2|200.00\n",
         "2|C|200.00\n", 4},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kChart, kFlag});
        prepare(r, c.state);

        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        ASSERT_EQ(first.items.size(), 2u);
        EXPECT_EQ(balances(r), c.rows) << "the whole year with the opening, accounts resolved";
        EXPECT_EQ(r.closingCalls(), "transferencias(2024,1)");
        EXPECT_EQ(r.fx.client->query("SELECT cdmesreferencia || '|' || fltipo || '|' || "
                                     "vltransferencia FROM shcontabil.tbtransferenciafinanceira "
                                     "ORDER BY 1"),
                  c.transfers);
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();

        r.go({kFlag});
        EXPECT_EQ(balances(r), c.rows) << "a second run from month 1 gives the same rows";
        r.closingCalls();

        // Periods before the start month stay as they are, whatever the source says of them.
        r.fx.client->exec(
            "UPDATE shcontabil.tbsaldocontacontabil SET vlsaldo = 999 WHERE "
            "cdmesreferencia < 4");
        r.set("MES_SINCRONIZACAO_CONTABIL", "4");
        int keptReadAgain = 0;
        const std::string readFromApril = periodsFrom(c.rows, c.readFrom, 4, keptReadAgain);
        run::RunReport fromApril = r.go();
        ASSERT_EQ(fromApril.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(statsOf(fromApril, kFlag).present, keptReadAgain)
            << "the rows of kept periods a source reads again are written and come back as "
               "present";
        EXPECT_EQ(balances(r), markedBefore(c.rows, 4))
            << "periods 0 to 3 kept, 4 and later read again";
        EXPECT_EQ(r.closingCalls(), "transferencias(2024,4)");

        // A first run from month 4 writes every row its source reads, before the start month
        // too.
        r.fx.client->exec("DELETE FROM shcontabil.tbsaldocontacontabil");
        run::RunReport firstFromApril = r.go({kFlag});
        ASSERT_EQ(firstFromApril.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(balances(r), readFromApril) << "a first run from month 4";
        EXPECT_EQ(statsOf(firstFromApril, kFlag).inserted, statsOf(firstFromApril, kFlag).read);
        r.closingCalls();
    }
}

// Only Pronim loads after a failed clearing; neither calls the transfers function, and the
// item's transaction leaves the balances as they were.
TEST(AccountingBalances, AFailedClearingOrRowLeavesTheBalancesAndSkipsTheTransfers) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        std::string breakIt;  // client SQL that makes the run fail
        std::string logged;   // what the log must hold
        bool sourceRead;      // the rows were read all the same
    };
    const std::string failDelete =
        "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'exclusao recusada'; END $$; CREATE TRIGGER trrecusa BEFORE DELETE ON "
        "shcontabil.tbsaldocontacontabil FOR EACH ROW EXECUTE FUNCTION public.fnrecusa();";
    const std::vector<Case> cases = {
        {"IPM, clearing refused", ipmSource, failDelete, kClearPrefix, false},
        {"Pronim, clearing refused", pronimSource, failDelete, kClearPrefix, true},
        {"IPM, the closing entries refused", ipmSource,
         "ALTER TABLE shcontabil.tbsaldocontacontabil ADD CONSTRAINT cksemencerramento CHECK "
         "(cdmesreferencia <> 13 OR vlsaldo = 999)",
         "Erro ao sincronizar o Saldo das Contas Contábeis. ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kChart, kFlag});
        prepare(r, "SC");
        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        r.closingCalls();
        r.fx.client->exec("UPDATE shcontabil.tbsaldocontacontabil SET vlsaldo = 999");
        const std::string before = balances(r);
        r.fx.client->exec(c.breakIt);

        run::RunReport report = r.go({kFlag});
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].stats.read > 0, c.sourceRead);
        EXPECT_NE(r.fx.logText().find(c.logged), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.closingCalls(), "") << "the transfers need a clean load";
        EXPECT_EQ(balances(r), before) << "the item's transaction is rolled back";
    }
}
