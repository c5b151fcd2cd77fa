#pragma once

#include <string>

namespace orvane::db {
class Query;
}

namespace orvane::run {

// The namespace of the run's lock among the client database's advisory locks (pg_locks shows
// it as classid, the client code as objid).
inline constexpr int kRunLockNamespace = 1330795077;

// Takes the run's hold on its client database: a session-level advisory lock on the client
// connection, keyed by the client code, tried without waiting. Held until the connection
// closes, which the server also sees when the process dies, so a crashed run never blocks the
// next. False when another session (another installation or machine) holds it. Throws
// DbError with the server's message when the server does not answer.
bool takeRunLock(db::Query& client, const std::string& clientCode);

// The line logged and shown when another run holds the client database.
std::string runLockBusyText(const std::string& clientCode);

}  // namespace orvane::run
