// The availability by resource source item for every source system, end to end through the run
// driver: the year's periods replaced from the start month on and the others kept, rows of one
// period summed into one, the bank accounts and their balances of Elotech and Equiplano, what a
// failed clearing or bank account does, and Pronim's item that only logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "fldisponibilidadefonte";
const char* const kSuccess =
    "Saldos das Disponibilidades por Fonte de Recurso sincronizados com sucesso!";

// unit|link|period|type|amount, by type, link and period; references resolved.
std::string availability(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(ug.cdunidadegestora || '', '<none>') || '|' || "
        "coalesce(vr.cdvinculorecurso || '', '<none>') || '|' || s.cdmesreferencia || '|' || "
        "s.fltipo || '|' || s.vlsaldo FROM shcontabil.tbsaldofinanceirovinculorecurso s LEFT "
        "JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = s.idunidadegestora LEFT "
        "JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = s.idvinculorecurso ORDER "
        "BY s.fltipo, vr.cdvinculorecurso, s.cdmesreferencia");
}

std::string bankAccounts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT b.cdanoexercicio || '|' || coalesce(ug.cdunidadegestora || '', '<none>') || '|' "
        "|| b.cdbanco || '|' || b.cdagencia || '|' || b.cdconta || '|' || b.nmconta || '|' || "
        "b.cdinternosistema FROM shcontabil.tbcontabancaria b LEFT JOIN "
        "shcontabil.tbunidadegestora ug ON ug.idunidadegestora = b.idunidadegestora ORDER BY "
        "b.cdinternosistema");
}

// account key|link|period|amount
std::string bankBalances(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(b.cdinternosistema, '<none>') || '|' || coalesce(vr.cdvinculorecurso "
        "|| '', '<none>') || '|' || s.cdmesreferencia || '|' || s.vlsaldo FROM "
        "shcontabil.tbsaldocontabancaria s LEFT JOIN shcontabil.tbcontabancaria b ON "
        "b.idcontabancaria = s.idcontabancaria LEFT JOIN shcontabil.tbvinculorecurso vr ON "
        "vr.idvinculorecurso = s.idvinculorecurso ORDER BY b.cdinternosistema, "
        "vr.cdvinculorecurso, s.cdmesreferencia");
}

// The expected lines with the amount (last field) of periods before `month` (field
// `periodField`, from 0) replaced by 999.00: what the clearing kept after the marking.
std::string markedBefore(const std::string& rows, std::size_t periodField, int month) {
    std::string out;
    std::size_t at = 0;
    while (at < rows.size()) {
        const std::size_t end = rows.find('\n', at);
        std::string line = rows.substr(at, end - at);
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
            fields.push_back(line.substr(from, bar - from));
        fields.push_back(line.substr(from));
        if (std::stoi(fields[periodField]) < month)
            line = line.substr(0, line.rfind('|') + 1) + "999.00";
        out += line + "\n";
        at = end + 1;
    }
    return out;
}

void prepare(ItemInstallation& r, const std::string& state, const std::string& links) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2026");
    r.set("FL_ESTADO", state);
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA D''OESTE', 'P', 1);"
        "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, cdanoexercicio, "
        "cdvinculorecurso, nmvinculorecurso, idusuariolog) SELECT row_number() OVER (), 2026, "
        "code, 'Vínculo ' || code, 1 FROM unnest(ARRAY[" +
        links + "]::bigint[]) AS code");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string state;  // FL_ESTADO
    std::string links;  // the year's registered link codes
    std::string rows;   // after a run from month 1
    std::string accounts = "";
    std::string balances = "";
};

}  // namespace

TEST(AccountingAvailability, EverySourceReplacesThePeriodsFromTheStartMonthAndSumsEachPeriod) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource, "SC", "100",
         // The opening on 1114 joins the one on 1111; an entry without link has no link; the
         // asset whose indicator is not 1 is left out, though another client's plan gives that
         // account 1; the plan entries of two clients count each amount once.
         "1|100|0|C|1500.00\n"
         "1|100|2|C|150.00\n"
         "1|100|5|C|80.25\n"
         "1|<none>|5|C|10.00\n"
         "1|100|0|H|300.00\n"
         "1|100|6|H|-20.00\n"},
        {"Betha Sapo (ODBC)", sapoSource, "SC", "105000100",
         // Two kinds of initial posting in one opening row; a posting without resource left out.
         "1|105000100|0|C|900.00\n"
         "1|105000100|2|C|250.00\n"
         "1|105000100|5|C|60.50\n"
         "1|105000100|0|H|400.00\n"
         "1|105000100|6|H|-25.00\n"},
        {"Elotech (PostgreSQL)", elotechSource, "SC", "200",
         // February's two entry dates in one row.
         "1|200|0|C|1000.00\n"
         "1|200|2|C|250.00\n"
         "1|200|5|C|60.50\n",
         "2026|1|104|0012|4455-6|Conta D'Água Saúde|8\n",
         "8|200|0|1000.00\n"
         "8|200|2|250.00\n"
         "8|200|5|60.50\n"},
        {"e-Pública (MariaDB), PE: the cash accounts", publicaSource, "PE", "102",
         "1|102|0|C|1000.00\n"
         "1|102|2|C|250.00\n"
         "1|102|5|C|60.50\n"},
        {"e-Pública (MariaDB), other states: the control accounts", publicaSource, "SC", "102",
         "1|102|0|C|1000.00\n"
         "1|102|2|C|250.00\n"
         "1|102|5|C|60.50\n"},
        {"Equiplano (Firebird)", equiplanoSource, "SC", "1,4",
         // A credit reversed in May gives it back; a debit reversed takes it away.
         "1|1|0|C|1000.00\n"
         "1|1|2|C|250.00\n"
         "1|1|5|C|50.00\n"
         "1|4|0|C|200.00\n"
         "1|4|5|C|50.00\n",
         "2026|1|001|0012|4455-6|Banco D'Oeste C/C Saúde|1\n"
         "2026|1|001|0012|4455-6|Banco D'Oeste C/C Saúde|2\n",
         "1|1|0|1000.00\n"
         "1|1|2|250.00\n"
         "1|1|5|50.00\n"
         "2|4|0|200.00\n"
         "2|4|5|50.00\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        prepare(r, c.state, c.links);

        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(availability(r), c.rows) << "the whole year with the opening";
        EXPECT_EQ(bankAccounts(r), c.accounts);
        EXPECT_EQ(bankBalances(r), c.balances);
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();

        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(availability(r), c.rows) << "a second run gives the same rows";
        EXPECT_EQ(bankAccounts(r), c.accounts) << "bank accounts registered once";
        EXPECT_EQ(bankBalances(r), c.balances);

        // Periods before the start month stay as they are, whatever the source says of them.
        r.fx.client->exec(
            "UPDATE shcontabil.tbsaldofinanceirovinculorecurso SET vlsaldo = 999 WHERE "
            "cdmesreferencia < 4; UPDATE shcontabil.tbsaldocontabancaria SET vlsaldo = 999 "
            "WHERE cdmesreferencia < 4");
        r.set("MES_SINCRONIZACAO_CONTABIL", "4");
        run::RunReport fromApril = r.go();
        ASSERT_EQ(fromApril.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(availability(r), markedBefore(c.rows, 2, 4))
            << "periods 0 to 3 kept, 4 and later read again";
        EXPECT_EQ(bankBalances(r), markedBefore(c.balances, 2, 4));
        EXPECT_EQ(bankAccounts(r), c.accounts);
        if (c.accounts.empty()) {
            // Bank accounts come back as present; balances never rely on the client refusing
            // them.
            EXPECT_EQ(fromApril.items[0].stats.present, 0)
                << "no row relies on the client database refusing it";
        }
    }
}

// A failed clearing fails the item and leaves the table as it was; IPM stops there, Elotech
// still runs its bank stages. An Equiplano bank account refused skips the bank balances.
TEST(AccountingAvailability, AFailedClearingOrBankAccountFailsTheItemAndLeavesTheTables) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        std::string links;
        std::string breakIt;  // client SQL that makes the run fail
        std::string logged;   // what the log must hold
        bool readRows;        // source rows were read after the failure
        bool bankStage;       // a clean run has the bank balances stage of its own caption
    };
    const std::string failDelete =
        "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'exclusao recusada'; END $$; CREATE TRIGGER trrecusa BEFORE DELETE ON "
        "shcontabil.tbsaldofinanceirovinculorecurso FOR EACH ROW EXECUTE FUNCTION "
        "public.fnrecusa();";
    const std::vector<Case> cases = {
        {"IPM, clearing refused", ipmSource, "100", failDelete,
         "Erro ao limpar os Saldo das Disponibilidades por Fonte. ", false, false},
        {"Elotech, clearing refused: the bank stages still run", elotechSource, "200", failDelete,
         "Erro ao limpar os Saldo das Disponibilidades por Fonte. ", true, false},
        {"Equiplano, a bank account refused", equiplanoSource, "1,4",
         "DELETE FROM shcontabil.tbcontabancaria; ALTER TABLE shcontabil.tbcontabancaria ADD "
         "CONSTRAINT cksemconta2 CHECK (cdinternosistema <> '2')",
         "Erro ao Sincronizar as Contas Bancárias. ", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        prepare(r, "SC", c.links);
        r.set("MES_SINCRONIZACAO_CONTABIL", "1");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        auto bankStageRan = [&r] {
            return std::find(r.ui.itemCaptions.begin(), r.ui.itemCaptions.end(),
                             "Sincronizando Saldos Bancários por Vínculo...") !=
                   r.ui.itemCaptions.end();
        };
        EXPECT_EQ(bankStageRan(), c.bankStage);
        r.fx.client->exec("DELETE FROM shcontabil.tbsaldocontabancaria");
        r.fx.client->exec("UPDATE shcontabil.tbsaldofinanceirovinculorecurso SET vlsaldo = 999");
        const std::string before = availability(r);
        r.fx.client->exec(c.breakIt);
        r.ui.itemCaptions.clear();

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        EXPECT_NE(r.fx.logText().find(c.logged), std::string::npos) << r.fx.logText();
        EXPECT_EQ(availability(r), before) << "the item's transaction is rolled back";
        EXPECT_EQ(bankBalances(r), "");
        EXPECT_EQ(report.items[0].stats.read > 0, c.readRows);
        EXPECT_FALSE(bankStageRan()) << "no bank balances stage after a failed step";
    }
}

// Pronim has no such query: the item logs its line, succeeds and touches nothing.
TEST(AccountingAvailability, PronimLogsItsLineAndTouchesNothing) {
    std::unique_ptr<SourceDatabase> source = pronimSource();
    ItemInstallation r(*source, {kFlag});
    prepare(r, "SC", "100");
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbsaldofinanceirovinculorecurso VALUES (1, 1, 1, 2026, 5, 'C', "
        "12.34)");
    r.set("MES_SINCRONIZACAO_CONTABIL", "1");
    run::RunReport report = r.go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log,
                          "Busca de Saldo das Disponibilidades por Fonte não desenvolvida "
                          "para o sistema GovBr - Pronim!!!"),
              1u)
        << log;
    EXPECT_NE(log.find(kSuccess), std::string::npos) << log;
    EXPECT_EQ(availability(r), "1|100|5|C|12.34\n");
    EXPECT_EQ(report.items[0].stats.read, 0);
}
