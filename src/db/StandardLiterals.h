#pragma once

// Session settings under which a '...' literal holds exactly its text once inner single
// quotes are doubled: values read from the client database or the configuration are pasted
// into statement text with that quoting only. Each backend runs its statement right after
// connecting and refuses the connection when it fails.
namespace orvane::db {

// PostgreSQL reads backslash escapes in plain literals while standard_conforming_strings is
// off (a server, database or role may still set it so).
inline constexpr const char* kPostgresStandardLiterals = "SET standard_conforming_strings TO on";

// MySQL and MariaDB read backslash escapes ('\'' does not end the literal) unless sql_mode
// holds NO_BACKSLASH_ESCAPES; the session adds it to the modes the server gave it.
inline constexpr const char* kMysqlStandardLiterals =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
    "'NO_BACKSLASH_ESCAPES')";

}  // namespace orvane::db
