// The expense chart item for every source system and query form (e-Pública's walk of the
// classification levels or Paraná's flat list, Elotech on PostgreSQL and Oracle), end to end
// through the run driver, with the closing call each variant makes or skips.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "flplanodespesa";
const char* const kSuccess = "Plano de Contas da Despesa sincronizado com sucesso!";
const char* const kPrefix = "Erro ao sincronizar o Plano de Contas da Despesa. ";

// The accounts in the order they were written (ids are max + 1). A NULL source name reads as
// empty text and is stored so, as by the other items.
std::string accounts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdanoexercicio || '|' || cdcontadespesa || '|' || coalesce(nmcontadespesa, "
        "'<null>') || '|' || coalesce(flrecebelancamento, '<null>') FROM "
        "shcontabil.tbplanodespesa ORDER BY idplanodespesa");
}

const std::string kFourAccounts =  // the same natures in most systems' fixtures, by code
    "2024|3190110000000000000||S\n"
    "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
    "2024|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
    "2024|3390300100000000000|COMBUSTÍVEIS|S\n";

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    std::string state;                     // FL_ESTADO
    std::string rows;                      // year|code|name|flag in the order written
    long long firstPresent;                // rows of the first run already written by it
    std::string calls;                     // closing calls of each run
    std::vector<std::string> replayCalls;  // replay sources: what the first run asked
};

void copiesOnceAndCloses(const SystemCase& c) {
    std::unique_ptr<SourceDatabase> source = c.make();
    ItemInstallation r(*source, {kFlag});
    r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
    r.set("FL_ESTADO", c.state);
    r.recordClosingCalls();

    run::RunReport first = r.go();
    ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0].stats.inserted, lines(c.rows));
    EXPECT_EQ(first.items[0].stats.present, c.firstPresent);
    EXPECT_EQ(accounts(r), c.rows) << "codes of 19 digits, names trimmed and upper-cased with "
                                      "accents and apostrophes, in the order the source gives";
    EXPECT_EQ(r.closingCalls(), c.calls);
    EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
    if (source->replay()) {
        EXPECT_EQ(callShapes(*source->replay()), c.replayCalls)
            << "what the first run asked of the replayed source";
    }

    run::RunReport second = r.go();
    ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(second.items[0].stats.inserted, 0);
    EXPECT_EQ(second.items[0].stats.present, first.items[0].stats.read);
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    EXPECT_EQ(accounts(r), c.rows);
    EXPECT_EQ(r.closingCalls(), c.calls) << "the same closing call on the second run";
}

}  // namespace

TEST(ExpenseChart, EverySourceSystemAndQueryFormCopiesTheYearsAccountsOnce) {
    const std::string call = "fnupdateflagplano(2024,D)";
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         "2024",
         "SC",
         // Expense plan of 2024 only, by plan code, codes right-padded to 19 digits.
         "2024|3000000000000000000|DESPESAS|N\n"
         "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2024|3190110000000000000||S\n"
         "2024|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
         "2024|3390300100000000000|COMBUSTÍVEIS E LUBRIFICANTES|S\n",
         0,
         call,
         {}},
        {"Betha Sapo (ODBC)",
         sapoSource,
         "2024",
         "SC",
         // By element; the element listed twice is grouped; synthetic elements get "N".
         "2024|3190110000000000000||S\n"
         "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2024|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
         "2024|3390300100000000000|COMBUSTÍVEIS|S\n",
         0,
         call,
         {}},
        {"Betha Sapo (ODBC), another year",
         sapoSource,
         "2019",
         "SC",
         // The source has no year: the same chart under the configured one.
         "2019|3190110000000000000||S\n"
         "2019|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2019|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
         "2019|3390300100000000000|COMBUSTÍVEIS|S\n",
         0,
         "fnupdateflagplano(2019,D)",
         {}},
        {"Pronim (SQL Server, replayed)",
         pronimSource,
         "2024",
         "SC",
         "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2024|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
         "2024|3390300100000000000|COMBUSTÍVEIS|S\n"
         "2024|3190110000000000000||S\n",
         0,
         call,
         // The run opens the configured database and the item switches to it again.
         {"open mssql:PRONIM_PM", "close", "open mssql:PRONIM_PM", "close", "open mssql:PRONIM_PM",
          "query"}},
        {"Elotech (PostgreSQL)", elotechSource, "2024", "SC", kFourAccounts, 0, call, {}},
        {"Elotech (Oracle, replayed)",
         elotechOracleSource,
         "2024",
         "SC",
         kFourAccounts,
         0,
         call,
         {"open oracle:ELOTECH", "close", "open oracle:ELOTECH", "query"}},
        {"e-Pública (MariaDB), the walk of the levels in force",
         publicaSource,
         "2024",
         "SC",
         // Depth first: each row before the level below it; every group x modality x element;
         // only details receive postings; levels out of force in 2024 left out.
         "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2024|3310000000000000000|PESSOAL E ENCARGOS SOCIAIS|N\n"
         "2024|3319000000000000000|APLICAÇÕES DIRETAS|N\n"
         "2024|3319030000000000000|MATERIAL DE CONSUMO|N\n"
         "2024|3319030010000000000|COMBUSTÍVEIS D'ÁGUA|S\n"
         "2024|3319004000000000000|CONTRATAÇÃO POR TEMPO DETERMINADO|N\n"
         "2024|3330000000000000000|OUTRAS DESPESAS CORRENTES|N\n"
         "2024|3339000000000000000|APLICAÇÕES DIRETAS|N\n"
         "2024|3339030000000000000|MATERIAL DE CONSUMO|N\n"
         "2024|3339030010000000000|COMBUSTÍVEIS D'ÁGUA|S\n"
         "2024|3339004000000000000|CONTRATAÇÃO POR TEMPO DETERMINADO|N\n"
         "2024|3400000000000000000|DESPESAS DE CAPITAL D'OESTE|N\n"
         "2024|3440000000000000000|INVESTIMENTOS|N\n"
         "2024|3449000000000000000|APLICAÇÕES DIRETAS|N\n"
         "2024|3449030000000000000|MATERIAL DE CONSUMO|N\n"
         "2024|3449030010000000000|COMBUSTÍVEIS D'ÁGUA|S\n"
         "2024|3449004000000000000|CONTRATAÇÃO POR TEMPO DETERMINADO|N\n",
         0,
         "",
         {}},
        {"e-Pública (MariaDB), Paraná's flat list",
         publicaSource,
         "2024",
         "PR",
         // The newest version's name; the older one comes back as present.
         "2024|3319011000000000000|VENCIMENTOS E VANTAGENS D'OESTE|N\n"
         "2024|3339030010000000000|COMBUSTÍVEIS|N\n",
         1,
         "",
         {}},
        {"Equiplano (Firebird, charset NONE)",
         equiplanoSource,
         "2024",
         "SC",
         "2024|3190110000000000000||S\n"
         "2024|3300000000000000000|DESPESAS CORRENTES|N\n"
         "2024|3390300000000000000|MATERIAL DE CONSUMO D'ÁGUA|N\n"
         "2024|3390300100000000000|COMBUSTÍVEIS|S\n",
         0,
         call,
         {}},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        copiesOnceAndCloses(c);
    }
}

TEST(ExpenseChart, AFailingEPublicaGroupAbandonsOnlyTheRemainingGroupsOfItsCategory) {
    std::unique_ptr<SourceDatabase> source = publicaSource();
    ItemInstallation r(*source, {kFlag});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2023");

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].stats.failed, 1);
    EXPECT_EQ(accounts(r),
              "2023|3300000000000000000|DESPESAS CORRENTES|N\n"
              "2023|3310000000000000000|PESSOAL E ENCARGOS SOCIAIS|N\n"
              "2023|3319000000000000000|APLICAÇÕES DIRETAS|N\n"
              "2023|3319030000000000000|MATERIAL DE CONSUMO|N\n"
              "2023|3319030010000000000|COMBUSTÍVEIS D'ÁGUA|S\n"
              "2023|3319004000000000000|CONTRATAÇÃO POR TEMPO DETERMINADO|N\n"
              "2023|3400000000000000000|DESPESAS DE CAPITAL D'OESTE|N\n"
              "2023|3440000000000000000|INVESTIMENTOS|N\n"
              "2023|3449000000000000000|APLICAÇÕES DIRETAS|N\n"
              "2023|3449030000000000000|MATERIAL DE CONSUMO|N\n"
              "2023|3449030010000000000|COMBUSTÍVEIS D'ÁGUA|S\n"
              "2023|3449004000000000000|CONTRATAÇÃO POR TEMPO DETERMINADO|N\n")
        << "group X fails: group 3 of its category is not read, the next category is";
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, kPrefix), 1u) << log;
    EXPECT_NE(log.find("'33X0000000000000000'"), std::string::npos)
        << "the failed row is logged with its values: " << log;
}

namespace {

struct ClosingCase {
    const char* what;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    bool preFilter;     // run twice with the pre-filter on; the second run is looked at
    long long read;     // source rows of the run looked at
    std::string calls;  // closing calls of that run
};

}  // namespace

// IPM calls the closing function only when the source gave rows, e-Pública never, the others
// always.
TEST(ExpenseChart, TheClosingCallIsMadeOrSkippedByEachVariantsRule) {
    const std::vector<ClosingCase> cases = {
        {"IPM with the pre-filter and every account present", ipmSource, "2024", true, 0, ""},
        {"IPM, a year without accounts", ipmSource, "2019", false, 0, ""},
        {"e-Pública with accounts read", publicaSource, "2024", false, 17, ""},
        {"Equiplano, a year without accounts", equiplanoSource, "2019", false, 0,
         "fnupdateflagplano(2019,D)"},
        {"Elotech, a year without accounts", elotechSource, "2019", false, 0,
         "fnupdateflagplano(2019,D)"},
    };
    for (const ClosingCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
        r.set("PRE_FILTRO_REGISTRO", c.preFilter ? "S" : "N");
        if (c.preFilter) {
            run::RunReport first = r.go();
            ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
            EXPECT_GT(first.items[0].stats.inserted, 0);
        }
        r.recordClosingCalls();

        run::RunReport last = r.go();
        ASSERT_EQ(last.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(last.items[0].stats.read, c.read);
        EXPECT_EQ(r.closingCalls(), c.calls);
        EXPECT_FALSE(r.ui.waitWindowOpen);
    }
}
