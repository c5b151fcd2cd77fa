// The physical goals and the goals of actions, end to end through the run driver: IPM reads a
// real PostgreSQL source; Betha Sapo (ODBC), Elotech (PostgreSQL), e-Pública (MariaDB) and
// Pronim (replayed) only log their line; Equiplano has no variant.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kGoals = "flmetafisica";
const char* const kActionGoals = "flmetafisicaacao";
const char* const kGoalsSuccess = "Metas Físicas sincronizados com sucesso!";
const char* const kActionGoalsSuccess = "Metas Físicas de Ações sincronizados com sucesso!";

// code|description|unit of measure, by code.
std::string goals(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdmetafisica, coalesce(dsmetafisica, '<null>'), coalesce(dsunidademedida, "
        "'<null>') FROM shcontabil.tbmetafisica ORDER BY cdmetafisica");
}

// Every column of the goals of actions, in the order they went in, NULL as <null>.
std::string actionGoals(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT idmetafisicaacao, coalesce(idvigenciappa::text, '<null>'), cdanoexercicio, "
        "coalesce(idunidade::text, '<null>'), coalesce(idprograma::text, '<null>'), "
        "coalesce(idprojetoatividade::text, '<null>'), coalesce(idmetafisica::text, '<null>'), "
        "coalesce(cdanoreferencia::text, '<null>'), coalesce(vlmetafisica::text, '<null>') FROM "
        "shcontabil.tbmetafisicaacao ORDER BY idmetafisicaacao");
}

// What the goals of actions look up, as the earlier items of 2024 would have left it, with
// rows of 2023 under the same codes that must not be taken. The plan periods are the client
// database's own list.
void storeStructureOf2024(ItemInstallation& r, const std::string& planPeriods) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tborgao VALUES (11, 2023, 2, 'GABINETE 2023'), "
        "(21, 2024, 2, 'GABINETE'), (22, 2024, 3, 'ADMINISTRAÇÃO');"
        "INSERT INTO shcontabil.tbunidade VALUES (33, 11, 1, 'GABINETE 2023'), "
        "(31, 21, 1, 'GABINETE'), (32, 22, 1, 'ADMINISTRAÇÃO');"
        "INSERT INTO shcontabil.tbprograma (idprograma, cdanoexercicio, cdprograma) VALUES "
        "(43, 2023, 1), (41, 2024, 1), (42, 2024, 2);"
        "INSERT INTO shcontabil.tbprojetoatividade (idprojetoatividade, cdanoexercicio, "
        "cdprojetoatividade) VALUES (53, 2023, 1001), (51, 2024, 1001), (52, 2024, 2001);"
        "INSERT INTO shcontabil.tbmetafisica VALUES (61, 10, 'CRECHES', 'UNIDADE'), "
        "(62, 20, 'MATRÍCULAS', 'VAGA'), (63, 30, 'CONSULTAS', 'ATENDIMENTO');" +
        planPeriods);
}

struct GoalsCase {
    const char* name;
    bool preFilter;
    std::string stored;  // goals already in the client database
    long long read;      // source rows of the first run
    std::string goals;   // the client table after it
    long long readAgain;
};

TEST(PhysicalGoals, IpmCopiesEachGoalOnceAndThePreFilterLeavesOutStoredGoalsAndGoalZero) {
    const std::string all =
        "0|META ZERO|UNIDADE\n"
        "10|CRECHES CONSTRUÍDAS|UNIDADE\n"
        "20|MATRÍCULAS EM EDUCAÇÃO INFANTIL|VAGA\n"
        "30|CONSULTAS MÉDICAS REALIZADAS|ATENDIMENTO\n"
        "40|META SEM UNIDADE|<null>\n";
    const std::string stored10 =
        "INSERT INTO shcontabil.tbmetafisica VALUES (7, 10, 'NOME ANTIGO', 'ANTIGA')";
    const std::string withStored10 =
        "0|META ZERO|UNIDADE\n"
        "10|NOME ANTIGO|ANTIGA\n"
        "20|MATRÍCULAS EM EDUCAÇÃO INFANTIL|VAGA\n"
        "30|CONSULTAS MÉDICAS REALIZADAS|ATENDIMENTO\n"
        "40|META SEM UNIDADE|<null>\n";
    const std::vector<GoalsCase> cases = {
        {"pre-filter off, nothing stored: goal 0 is copied like any other", false, "", 5, all, 5},
        // The seed 0 of the key list hides goal 0 while the filter is on.
        {"pre-filter on, nothing stored: every goal but 0", true, "", 4,
         all.substr(all.find('\n') + 1), 0},
        {"pre-filter on, goal 10 stored: it is not read and keeps its name", true, stored10, 3,
         withStored10.substr(withStored10.find('\n') + 1), 0},
        {"pre-filter off, goal 10 stored: it is passed over as present", false, stored10, 5,
         withStored10, 5},
    };
    for (const GoalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kGoals});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("PRE_FILTRO_REGISTRO", c.preFilter ? "S" : "N");
        if (!c.stored.empty())
            r.fx.client->exec(c.stored);
        const long long before = lines(goals(r));

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        ASSERT_EQ(first.items.size(), 1u);
        EXPECT_EQ(goals(r), c.goals)
            << "codes as read, descriptions and units trimmed and upper-cased, NULL kept";
        EXPECT_EQ(first.items[0].stats.read, c.read);
        EXPECT_EQ(first.items[0].stats.inserted, lines(c.goals) - before);
        EXPECT_EQ(first.items[0].stats.present, c.read - (lines(c.goals) - before));
        EXPECT_NE(r.fx.logText().find(kGoalsSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.ui.itemCaptions, std::vector<std::string>{"Sincronizando Metas Físicas..."});
        EXPECT_FALSE(r.ui.waitWindowOpen) << "the wait window is closed after the query";

        // Second run: nothing new, nothing logged as an error.
        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(second.items[0].stats.read, c.readAgain);
        EXPECT_EQ(second.items[0].stats.inserted, 0);
        EXPECT_EQ(second.items[0].stats.present, c.readAgain);
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
        EXPECT_EQ(goals(r), c.goals);
    }
}

struct PlanCase {
    const char* name;
    std::string planPeriods;  // the client database's plan periods
    std::string rows;         // the goals of actions after the first run
};

// Year 2024 lies in the plan beginning 2022 (not the one of 2018, nor that of 2026): every
// quantity of that plan is read, for each of its years, and stored under 2024 with the year it
// refers to and the ids of 2024.
TEST(PhysicalGoals, IpmReadsThePlanInForceWithAllItsYearsAndStoresThemUnderTheYear) {
    // id|plan period|year|unit|program|action|goal|reference year|quantity, in the source's
    // order: plan, reference year, body, unit, program. Body 9 is unknown to the client
    // database, goal 99 to the source: their ids are NULL.
    const std::string rows =
        "1|8|2024|31|41|51|61|2022|1.00\n"
        "2|8|2024|31|41|51|61|2023|2.00\n"
        "3|8|2024|32|42|52|<null>|2023|3.00\n"
        "4|8|2024|31|41|51|61|2024|12.50\n"
        "5|8|2024|32|42|52|62|2024|150.00\n"
        "6|8|2024|<null>|<null>|<null>|62|2024|5.00\n"
        "7|8|2024|31|41|51|61|2025|<null>\n"
        "8|8|2024|32|42|52|63|2025|1200.00\n";
    std::string withoutPeriod;
    for (std::size_t at = 0; at < rows.size();) {
        std::size_t end = rows.find('\n', at);
        std::string line = rows.substr(at, end - at + 1);
        std::size_t bar = line.find('|');
        withoutPeriod += line.substr(0, bar + 1) + "<null>" + line.substr(line.find('|', bar + 1));
        at = end + 1;
    }
    const std::vector<PlanCase> cases = {
        {"every plan period registered",
         "INSERT INTO shcontabil.tbvigenciappa VALUES (7, 2018, 2021, 'PPA 2018-2021'), "
         "(8, 2022, 2025, 'PPA 2022-2025'), (9, 2026, 2029, 'PPA 2026-2029')",
         rows},
        {"the plan period of 2022 missing: its id is NULL",
         "INSERT INTO shcontabil.tbvigenciappa VALUES (7, 2018, 2021, 'PPA 2018-2021'), "
         "(9, 2026, 2029, 'PPA 2026-2029')",
         withoutPeriod},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kActionGoals});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        storeStructureOf2024(r, c.planPeriods);

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        ASSERT_EQ(first.items.size(), 1u);
        EXPECT_EQ(actionGoals(r), c.rows)
            << "ids of 2024 found by code, quantities with their reference year";
        EXPECT_EQ(first.items[0].stats.read, 8);
        EXPECT_EQ(first.items[0].stats.inserted, 8);
        EXPECT_NE(r.fx.logText().find(kActionGoalsSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.ui.itemCaptions,
                  std::vector<std::string>{"Sincronizando Metas Físicas de Ações..."});

        // Second run: every row is present, those with NULL ids too.
        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(second.items[0].stats.read, 8);
        EXPECT_EQ(second.items[0].stats.inserted, 0);
        EXPECT_EQ(second.items[0].stats.present, 8);
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
        EXPECT_EQ(actionGoals(r), c.rows);
    }
}

TEST(PhysicalGoals, AYearBeforeEveryPlanReadsNothingAndSucceeds) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kActionGoals});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2017");
    run::RunReport report = r.go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(report.items[0].stats.read, 0);
    EXPECT_EQ(actionGoals(r), "");
    EXPECT_NE(r.fx.logText().find(kActionGoalsSuccess), std::string::npos) << r.fx.logText();
}

// A row the client database refuses for another reason than a duplicate is logged with the
// item's prefix and its statement; the other rows still go in and the item fails.
TEST(PhysicalGoals, ARefusedRowIsLoggedWithTheItemsPrefixAndTheOthersStillGoIn) {
    struct Case {
        const char* flag;
        std::string refusal;  // a check the client database adds
        std::string prefix;
        std::function<std::string(const ItemInstallation&)> rows;
        long long stored;
        bool structure;  // the look-ups of 2024 are stored first
    };
    const std::vector<Case> cases = {
        {kGoals, "ALTER TABLE shcontabil.tbmetafisica ADD CHECK (cdmetafisica <> 30)",
         "Erro ao sincronizar as Metas Físicas. ", goals, 4, false},
        {kActionGoals, "ALTER TABLE shcontabil.tbmetafisicaacao ADD CHECK (vlmetafisica < 1000)",
         "Erro ao sincronizar as Metas Físicas de Ações. ", actionGoals, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {c.flag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        if (c.structure)
            storeStructureOf2024(r, "");
        r.fx.client->exec(c.refusal);
        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_EQ(occurrences(log, c.prefix), 1u) << log;
        EXPECT_NE(log.find("violates check constraint"), std::string::npos)
            << "the database's own message: " << log;
        EXPECT_NE(log.find(" Sql:"), std::string::npos) << log;
        EXPECT_EQ(report.items[0].stats.failed, 1);
        EXPECT_EQ(lines(c.rows(r)), c.stored);
    }
}

struct LogOnlyCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string name;                      // the system as the lines name it; empty: no variant
    std::vector<std::string> replayCalls;  // replayed sources: what the run asked
};

// Only IPM offers physical goals: the others log their line for each item and succeed;
// Equiplano has no variant and succeeds without a line. Nothing is read or written.
TEST(PhysicalGoals, TheOtherSystemsLogTheirLineSucceedAndTouchNothing) {
    const std::vector<LogOnlyCase> cases = {
        {"Betha Sapo", sapoSource, "Betha - Sapo", {}},
        // The goals move the connection to the plan database, although nothing is read there.
        {"Pronim",
         pronimSource,
         "GovBr - Pronim",
         {"open mssql:PRONIM_PM", "close", "open mssql:PRONIM_PM", "close", "open mssql:PM_PPA"}},
        {"Elotech", elotechSource, "Elotech - Gestão Pública", {}},
        {"e-Pública", publicaSource, "Pública - e-Pública", {}},
        {"Equiplano", equiplanoSource, "", {}},
    };
    for (const LogOnlyCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kGoals, kActionGoals});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbmetafisica VALUES (7, 10, 'NOME ANTIGO', 'ANTIGA')");

        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        ASSERT_EQ(report.items.size(), 2u);
        const std::string log = r.fx.logText();
        const std::string goalsLine =
            "Busca de Metas Físicas não desenvolvida para o sistema " + c.name + "!!!";
        const std::string actionsLine =
            "Busca de Metas Físicas de Ações não desenvolvida para o sistema " + c.name + "!!!";
        if (c.name.empty()) {
            EXPECT_EQ(log.find("não desenvolvida"), std::string::npos) << log;
            EXPECT_FALSE(report.items[0].ran);
            EXPECT_FALSE(report.items[1].ran);
        } else {
            EXPECT_EQ(occurrences(log, goalsLine), 1u) << log;
            EXPECT_EQ(occurrences(log, actionsLine), 1u) << log;
            EXPECT_LT(log.find(goalsLine), log.find(kGoalsSuccess)) << log;
            EXPECT_LT(log.find(actionsLine), log.find(kActionGoalsSuccess)) << log;
            EXPECT_EQ(r.ui.itemCaptions,
                      (std::vector<std::string>{"Sincronizando Metas Físicas...",
                                                "Sincronizando Metas Físicas de Ações..."}));
        }
        EXPECT_EQ(occurrences(log, kGoalsSuccess), 1u) << log;
        EXPECT_EQ(occurrences(log, kActionGoalsSuccess), 1u) << log;
        EXPECT_EQ(report.items[0].stats.read + report.items[1].stats.read, 0);
        EXPECT_EQ(goals(r), "10|NOME ANTIGO|ANTIGA\n");
        EXPECT_EQ(actionGoals(r), "");
        if (source->replay()) {
            EXPECT_EQ(callShapes(*source->replay()), c.replayCalls)
                << "the goals switch to PM_PPA and nothing is queried";
        }
    }
}

}  // namespace
