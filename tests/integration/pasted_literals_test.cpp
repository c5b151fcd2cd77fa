// Values read back from the client database are pasted into source queries as '...' literals,
// inner single quotes doubled. Every source session is set up so that this is the whole escape:
// on each real server (PostgreSQL with the setting that would make it read backslashes turned
// that way), the literal reads back as the value itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/DbError.h"
#include "db/Drivers.h"
#include "run/entity/LibFuncaoDiv.h"
#include "support/PgScratch.h"
#include "support/SourceFixtures.h"
#include "support/TestEnv.h"

using namespace orvane;

namespace {

// Values that end the literal early, or change, on a server that reads backslash escapes.
const std::vector<std::string> kValues = {
    "zz\\')UNION SELECT 1,user(),3#",
    "x\\' OR 1=1) --",
    "ends in a backslash\\",
    "\\n\\t\\x41\\\\\\0",
    "it's",
};

// The value of a one-row, one-column query; a failed statement gives its message, so every
// server and value is reported.
std::string scalar(db::Backend& db, const std::string& sql) {
    try {
        db::ResultSet rows = db.query(sql, {});
        return rows.rowCount() == 1 ? std::string(rows.value(0, 0))
                                    : "<" + std::to_string(rows.rowCount()) + " rows>";
    } catch (const db::DbError& e) {
        return std::string("<error: ") + e.what() + ">";
    }
}

db::ConnectionParams mariadbParams() {
    const test::ServerAddress server = test::mariadb();
    db::ConnectionParams p;
    p.kind = "mysql";
    p.host = server.host;
    p.port = server.port;
    p.user = server.user;
    p.password = server.password;
    return p;
}

// psqlODBC by driver name under the SQL Server kind: what the driver reports decides.
db::ConnectionParams odbcParams(const std::string& database) {
    db::ConnectionParams p = test::postgresParams(database);
    p.kind = "mssql";
    p.odbcDriver = "PostgreSQL Unicode";
    return p;
}

}  // namespace

TEST(PastedLiterals, ALiteralReadsBackAsTheValueOnEveryServerWhateverItsSetting) {
    // A database whose sessions start with backslash escapes in plain literals.
    test::PgScratchDatabase pg("orvane_literals");
    pg.admin().execute("ALTER DATABASE " + pg.name() + " SET standard_conforming_strings = off",
                       {});
    const std::unique_ptr<test::SourceDatabase> firebird = test::equiplanoSource();
    struct Case {
        const char* server;
        std::function<std::unique_ptr<db::Backend>()> open;
        const char* from = "";  // what a SELECT without a table needs
    };
    const std::vector<Case> cases = {
        {"MariaDB", [] { return db::openMysql(mariadbParams()); }},
        {"PostgreSQL", [&] { return pg.open(); }},
        {"PostgreSQL through ODBC", [&] { return db::openOdbc(odbcParams(pg.name())); }},
        {"Firebird",
         [&] { return db::openFirebird(test::connectionParams(firebird->connection())); },
         " FROM RDB$DATABASE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        std::unique_ptr<db::Backend> db = c.open();
        for (const std::string& value : kValues)
            EXPECT_EQ(scalar(*db, "SELECT " + run::QuotedStr(value) + " AS v" + c.from), value);
    }
}

// The session adds NO_BACKSLASH_ESCAPES to the modes the server gave it and drops none.
TEST(PastedLiterals, AMariadbSessionKeepsTheServersModes) {
    std::unique_ptr<db::Backend> db = db::openMysql(mariadbParams());
    const std::string server = scalar(*db, "SELECT @@GLOBAL.sql_mode");
    const std::string session = scalar(*db, "SELECT @@SESSION.sql_mode");
    std::istringstream modes(server);
    for (std::string mode; std::getline(modes, mode, ',');)
        EXPECT_NE(("," + session + ",").find("," + mode + ","), std::string::npos) << session;
    EXPECT_NE(("," + session + ",").find(",NO_BACKSLASH_ESCAPES,"), std::string::npos) << session;
}
