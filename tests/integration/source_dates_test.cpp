// Dates read from real PostgreSQL and MariaDB sources reach the client as the source holds
// them: a year past 9999 keeps its digits, a date before Christ stays before Christ, and a date
// the client's date column cannot hold is refused with the row's error line naming it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/PgFixture.h"
#include "support/PgScratch.h"
#include "support/SourceFixtures.h"
#include "support/VariantRun.h"

using namespace orvane;

namespace {

const char* const kPrefix = "Erro ao sincronizar as datas. ";

run::Variant datesVariant() {
    run::Variant v;
    v.empresa = 2;
    v.caption = "Sincronizando as datas...";
    v.errorPrefix = kPrefix;
    v.query = [](const run::RunSettings&) {
        return std::string("SELECT cd, dt FROM tbdatas ORDER BY cd");
    };
    v.statement = "INSERT INTO tbdata (cd, dt) VALUES ($1, $2)";
    v.params = {run::col("cd"), run::FormataDataSql(run::col("dt"))};
    v.codeColumn = "cd";
    return v;
}

struct Case {
    const char* what;
    std::string type;    // of the source column
    std::string value;   // its literal
    std::string stored;  // in the client's date column (ISO), empty when refused
    std::string named;   // in the refusal's message
};

void copiesEachDate(const std::vector<Case>& cases,
                    const std::function<db::ConnectionParams()>& source,
                    const std::function<void(const std::string&)>& execOnSource) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execOnSource("DROP TABLE IF EXISTS tbdatas");
        execOnSource("CREATE TABLE tbdatas (cd int, dt " + c.type + ")");
        execOnSource("INSERT INTO tbdatas VALUES (1, " + c.value + ")");
        test::PgDatabase client("sd_client", {});
        client.exec("CREATE TABLE tbdata (cd int PRIMARY KEY, dt date)");
        test::VariantRun item(source(), test::postgresParams(client.name()));

        const bool ok = item.run(datesVariant());
        const std::string log = item.logText();
        EXPECT_EQ(client.query("SELECT dt FROM tbdata"), c.stored.empty() ? "" : c.stored + "\n");
        if (c.stored.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_NE(log.find(kPrefix), std::string::npos) << log;
            EXPECT_NE(log.find("\"" + c.named + "\""), std::string::npos) << log;
        } else {
            EXPECT_TRUE(ok) << log;
            EXPECT_EQ(log.find("Erro"), std::string::npos) << log;
        }
    }
}

}  // namespace

TEST(SourceDates, APostgreSqlSourcesDatesReachTheClientAsTheSourceHoldsThem) {
    const std::vector<Case> cases = {
        {"an ordinary date", "date", "'2024-01-05'", "2024-01-05", ""},
        {"a year of five digits", "date", "'12026-01-05'", "12026-01-05", ""},
        {"a date before Christ", "date", "'2026-01-05 BC'", "2026-01-05 BC", ""},
        {"a date and time before Christ", "timestamp", "'2026-01-05 10:20:30 BC'", "2026-01-05 BC",
         ""},
        {"a date and time of a five-digit year", "timestamptz", "'12026-01-05 10:20:30+00'",
         "12026-01-05", ""},
    };
    test::PgDatabase source("sd_source", {});
    copiesEachDate(
        cases, [&] { return test::postgresParams(source.name()); },
        [&](const std::string& sql) { source.exec(sql); });
}

TEST(SourceDates, AMariaDbDateTheClientCannotHoldIsRefusedWithTheRowsErrorLine) {
    // MariaDB keeps dates with a zero day or a year zero; the client's date column has neither.
    const std::vector<Case> cases = {
        {"an ordinary date", "date", "'2024-01-05'", "2024-01-05", ""},
        {"a date and time", "datetime", "'2024-01-05 10:20:30'", "2024-01-05", ""},
        {"a day of zero", "date", "'2024-02-00'", "", "2024/02/00"},
        {"a year zero", "date", "'0000-01-05'", "", "0000/01/05"},
    };
    std::unique_ptr<test::SourceDatabase> source = test::publicaPayablesSource();
    const db::ConnectionParams params = test::connectionParams(source->connection());
    db::TTelDatConexa admin;
    admin.ZCnxOrigem.params() = params;
    admin.ZCnxOrigem.open();
    copiesEachDate(
        cases, [&] { return params; },
        [&](const std::string& sql) { admin.ZCnxOrigem.backend().execute(sql, {}); });
}
