// The pre-filter's clause reaches the source exactly where the item's query text puts it: a
// line break before it only where that text has one, and none added before the ordering that
// follows (what the source server logs is what a support person compares with the query).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/Drivers.h"
#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The last statement the source server received on the item's connection: the item's query,
// since nothing reads the source after it.
std::string lastSourceStatement(const SourceDatabase& source) {
    std::unique_ptr<db::Backend> observer = db::openBackend(connectionParams(source.connection()));
    const db::ResultSet rows = observer->query(
        "SELECT query FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid() AND backend_type = 'client backend'",
        {});
    return rows.rowCount() == 1 ? std::string(rows.value(0, 0)) : "<no single connection>";
}

}  // namespace

TEST(PreFilterText, TheClauseStandsWhereTheItemsQueryPutsIt) {
    struct Case {
        const char* flag;
        std::string around;  // the text from the end of the condition to the ordering
    };
    const std::vector<Case> cases = {
        // Right after the condition, then a line break and the ordering.
        {"flplanocontabil",
         "plntipoplano = 3  AND CAST(rpad(cast(plncodigo as varchar), 19, '0') AS NUMERIC) NOT "
         "IN (0\r\n)\r\norder by   plncodigo asc"},
        // On a line of its own, then a line break and the ordering.
        {"flfuncao", "loaano = 2024 \r\n AND tfccodigo NOT IN (0\r\n)\r\norder by   tfccodigo"},
        {"flplanodespesa",
         "plntipoplano = 2 \r\n AND CAST(RPAD(CAST(plncodigo AS VARCHAR), 19, '0') AS NUMERIC) "
         "NOT IN (0\r\n)\r\norder by   plncodigo asc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {c.flag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("PRE_FILTRO_REGISTRO", "S");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        const std::string sent = lastSourceStatement(*source);
        EXPECT_NE(sent.find(c.around), std::string::npos) << sent;
    }
}
