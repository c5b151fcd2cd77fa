#pragma once

#include <string>

namespace orvane::db {

// SQLSTATE of a lock that could not be had in time (lock_timeout, NOWAIT).
inline constexpr const char* kLockNotAvailable = "55P03";

// The table a statement acts on, as its text names it (DELETE FROM, INSERT INTO, UPDATE, LOCK
// TABLE, TRUNCATE, else the first FROM); empty when the text names none.
std::string statementTable(const std::string& sql);

// The line for a statement that gave up waiting for a lock: the server's message does not say
// which table, so it is named from the statement that waited. `limitSeconds` is the configured
// limit (0: none was set).
std::string lockWaitMessage(const std::string& serverMessage, const std::string& sql,
                            int limitSeconds);

}  // namespace orvane::db
