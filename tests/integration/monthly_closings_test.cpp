// The monthly closings item for the four sources that have one, end to end through the run
// driver: each managing unit's row created once and updated with the last closed month, and a
// second run that changes only the date.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "flfechamentomensal";
const char* const kSuccess = "Fechamentos Mensais sincronizados com sucesso!";

// year|unit code|month|whether the date is today, by unit code.
std::string closings(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT f.cdanoexercicio || '|' || coalesce(ug.cdunidadegestora || '', '<none>') || '|' "
        "|| f.cdmesfechado || '|' || (f.dtsincronizacao = current_date) FROM "
        "shcontabil.tbfechamentomensal f LEFT JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = f.idunidadegestora ORDER BY ug.cdunidadegestora");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string rows;
    std::string again;  // after a second run; a row no closed month names keeps its date
};

}  // namespace

TEST(MonthlyClosings, EachUnitsRowIsCreatedOnceAndGetsTheLastClosedMonth) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)", ipmSource,
         // Closing at status 5: the configured month; otherwise the month before; a unit
         // without a date configuration of type 1 keeps 0.
         "2024|1|12|true\n"
         "2024|2|3|true\n"
         "2024|3|0|true\n",
         "2024|1|12|true\n"
         "2024|2|3|true\n"
         "2024|3|0|false\n"},
        {"Betha Sapo (ODBC)", sapoSource,
         "2024|1|6|true\n"
         "2024|2|2|true\n",
         "2024|1|6|true\n"
         "2024|2|2|true\n"},
        {"Elotech (PostgreSQL)", elotechSource,
         "2024|1|3|true\n"
         "2024|2|1|true\n",
         "2024|1|3|true\n"
         "2024|2|1|true\n"},
        {"e-Pública (MariaDB)", publicaSource,
         // Every unit gets unit 1's principal blocking month; the source's units that are not
         // registered share one row without a unit.
         "2024|1|5|true\n"
         "2024|2|5|true\n"
         "2024|3|5|true\n"
         "2024|<none>|5|true\n",
         // The row without a unit is found by no look-up: created again, refused as present.
         "2024|1|5|true\n"
         "2024|2|5|true\n"
         "2024|3|5|true\n"
         "2024|<none>|5|false\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1), "
            "(2, 2, 'CÂMARA', 'C', 1), (3, 3, 'FUNDO', 'F', 1)");

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(closings(r), c.rows);
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();

        r.fx.client->exec(
            "UPDATE shcontabil.tbfechamentomensal SET dtsincronizacao = "
            "'2000-01-01'");
        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(closings(r), c.again) << "no new row; only the date changes";
    }
}

// An update the client database refuses is logged with its prefix and fails the item; the
// creation went in all the same.
TEST(MonthlyClosings, ARefusedUpdateIsLoggedAndFailsTheItem) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kFlag});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1), "
        "(2, 2, 'CÂMARA', 'C', 1), (3, 3, 'FUNDO', 'F', 1);"
        "ALTER TABLE shcontabil.tbfechamentomensal ADD CONSTRAINT ckmes CHECK (cdmesfechado <> "
        "12)");

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar os Fechamentos Mensais. "), 1u) << log;
    EXPECT_EQ(closings(r),
              "2024|1|0|true\n"
              "2024|2|3|true\n"
              "2024|3|0|true\n");
}
