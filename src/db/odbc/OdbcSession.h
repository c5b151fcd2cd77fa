#pragma once

#include <string>
#include <string_view>

#include "db/Backend.h"

namespace orvane::db::odbc {

// What an ODBC session needs so that doubling the single quote is the whole escape of a value
// pasted into statement text, and how it then reads a backslash.
struct SessionSetUp {
    std::string statement;  // run once after connecting; empty: nothing to run
    BackslashRule backslash = BackslashRule::Plain;
};

// By the configured kind ("mssql", "oracle", "ASA9", "odbc") and the DBMS name the driver
// reports (SQL_DBMS_NAME), which decides for a data source of any kind.
SessionSetUp sessionSetUp(std::string_view kind, std::string_view dbmsName);

}  // namespace orvane::db::odbc
