#include "db/odbc/OdbcSession.h"

#include "db/StandardLiterals.h"

namespace orvane::db::odbc {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// How each server reads a '...' literal:
// - PostgreSQL, MySQL and MariaDB behind a data source: set up as by their own backends
//   (db/StandardLiterals.h).
// - SQL Anywhere: \\, \n and \xHH are escapes and no option turns them off. A backslash
//   never hides a quote, so it cannot end the literal early, but the value would change:
//   backslashes are written doubled.
// - SQL Server: only a backslash right before a line break (LF or CR LF) means something:
//   both are dropped, so such a value cannot be written as itself and is refused.
// - Oracle: no escapes in a '...' literal; nothing to set up.
SessionSetUp sessionSetUp(std::string_view kind, std::string_view dbmsName) {
    if (contains(dbmsName, "PostgreSQL"))
        return {kPostgresStandardLiterals, BackslashRule::Plain};
    if (contains(dbmsName, "MySQL") || contains(dbmsName, "MariaDB"))
        return {kMysqlStandardLiterals, BackslashRule::Plain};
    if (kind == "ASA9" || contains(dbmsName, "Anywhere"))
        return {"", BackslashRule::Escape};
    if (kind == "mssql" || contains(dbmsName, "SQL Server"))
        return {"", BackslashRule::LineContinuation};
    return {"", BackslashRule::Plain};
}

}  // namespace orvane::db::odbc
