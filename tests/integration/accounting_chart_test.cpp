// The accounting chart item for every source system (Betha Sapo by state), end to end through
// the run driver: the year's accounts once, their indicators mapped per source, and the
// pre-filter of IPM and e-Pública.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/entity/LibFuncaoDiv.h"
#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "flplanocontabil";
const char* const kSuccess = "Plano de Contas Contábil sincronizado com sucesso!";

std::string chart(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdanoexercicio || '|' || cdcontacontabil || '|' || coalesce(nmcontacontabil, "
        "'<null>') || '|' || coalesce(flindicadorsuperavit, '<null>') FROM "
        "shcontabil.tbplanocontabil ORDER BY cdcontacontabil");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string state;  // FL_ESTADO
    std::string rows;   // year|code|name|indicator, by code
};

}  // namespace

TEST(AccountingChart, EverySourceSystemCopiesTheYearsAccountsOnceWithTheirIndicators) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource, "SC",
         // Plan type 3 of 2024, padded to 19 digits; an indicator outside 1..3 is empty text.
         "2024|1000000000000000000|Ativo|\n"
         "2024|1111101000000000000|Caixa D'Água|F\n"
         "2024|2111101000000000000|Fornecedores|P\n"
         "2024|3511201000000000000|Transferências Concedidas|M\n"
         "2024|4511201000000000000|Transferências Recebidas|\n"},
        {"Betha Sapo (ODBC)", sapoSource, "SC",
         "2024|111110100|Caixa D'Água|F\n"
         "2024|211110100|Fornecedores|P\n"
         "2024|351120100|Transferências Concedidas|\n"},
        {"Betha Sapo (ODBC) in Paraná", sapoSource, "PR",
         // Valid from 2013; its mask does not occur from 2015 on, so it has no name (NULL is read
         // as empty text).
         "2024|111110100|Caixa D'Água|F\n"
         "2024|199990000||M\n"
         "2024|211110100|Fornecedores|P\n"
         "2024|351120100|Transferências Concedidas|\n"},
        {"Pronim (SQL Server, replayed)", pronimSource, "SC",
         // Never "M"; a NULL indicator is written as empty text.
         "2024|1000000000|Ativo|\n"
         "2024|1111101000|Caixa D'Água|F\n"
         "2024|2111101000|Fornecedores|P\n"},
        {"Elotech (PostgreSQL)", elotechSource, "SC",
         // One account of two entities once; only accounts with an empty movsn get one.
         "2024|1111101000000000000|Caixa D'Água|F\n"
         "2024|2111101000000000000|Fornecedores|\n"
         "2024|3511201000000000000|Transferências Concedidas|M\n"},
        {"e-Pública (MariaDB)", publicaSource, "SC",
         // In force in 2024 (ended in 2023 counts), four zeros appended.
         "2024|1111101000000|Caixa D'Água|F\n"
         "2024|111110100123456710000|Aplicação Longa A|F\n"
         "2024|111110100123456720000|Aplicação Longa B|F\n"
         "2024|2111101000000|Fornecedores|P\n"
         "2024|3511201000000|Transferências Concedidas|\n"},
        {"Equiplano (Firebird, charset NONE)", equiplanoSource, "SC",
         "2024|111110100|Caixa D'Água|F\n"
         "2024|211110100|Fornecedores|M\n"
         "2024|351120100|Transferências Concedidas|\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("FL_ESTADO", c.state);
        const long long expected = lines(c.rows);

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        ASSERT_EQ(first.items.size(), 1u);
        EXPECT_EQ(first.items[0].stats.inserted, expected);
        EXPECT_EQ(chart(r), c.rows) << "codes as each source forms them, names unchanged";
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();

        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(second.items[0].stats.inserted, 0) << "every account is already there";
        EXPECT_EQ(second.items[0].stats.present, expected);
        EXPECT_EQ(chart(r), c.rows);
    }
}

// With the pre-filter the accounts already stored are left out of the source query; e-Pública
// compares them as texts, so an account whose code differs from a stored one only past the
// 15th digit is still read.
TEST(AccountingChart, ThePreFilterReadsOnlyAccountsNotYetStored) {
    struct Case {
        const char* system;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        std::string keep;  // the only account stored before the run
        long long read;    // source rows the run reads
    };
    const std::vector<Case> cases = {
        {"IPM", ipmSource, "1111101000000000000", 4},
        {"e-Pública", publicaSource, "111110100123456710000", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("PRE_FILTRO_REGISTRO", "S");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        const std::string all = chart(r);
        r.fx.client->exec("DELETE FROM shcontabil.tbplanocontabil WHERE cdcontacontabil <> '" +
                          c.keep + "'");

        run::RunReport again = r.go();
        ASSERT_EQ(again.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(again.items[0].stats.read, c.read) << "the stored account is left out";
        EXPECT_EQ(again.items[0].stats.present, 0);
        EXPECT_EQ(chart(r), all) << "every other account is read and written again";
        EXPECT_FALSE(r.ui.waitWindowOpen);

        r.fx.client->exec("DELETE FROM shcontabil.tbplanocontabil");
        run::RunReport empty = r.go();
        EXPECT_EQ(empty.items[0].stats.read, c.read + 1)
            << "an empty chart: the list holds only its seed and every account is read";
    }
}

// e-Pública pastes the stored codes into its source query as quoted texts: a code with a
// backslash (the column takes 30 characters) is only a code to MariaDB, whatever it holds, so
// the run reads exactly the accounts a plain code lets through.
TEST(AccountingChart, AStoredCodeHoldingABackslashIsOnlyACodeToTheSource) {
    struct Case {
        const char* what;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"a plain code", "zz"},
        {"a code that closes the quote and unions a row", "zz\\')UNION SELECT 1,user(),3#"},
        {"a code ending in a backslash", "zz\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = publicaSource();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("PRE_FILTRO_REGISTRO", "S");
        r.fx.client->exec("INSERT INTO shcontabil.tbplanocontabil VALUES (900, 2024, " +
                          run::QuotedStr(c.code) + ", 'Guardada', 'F')");

        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(report.items[0].stats.read, 5) << "every account of the source, no other row";
        EXPECT_EQ(
            r.fx.client->query("SELECT count(*) FROM shcontabil.tbplanocontabil WHERE "
                               "idplanocontabil <> 900 AND cdcontacontabil NOT LIKE '_%0000'"),
            "0\n")
            << chart(r);
    }
}
