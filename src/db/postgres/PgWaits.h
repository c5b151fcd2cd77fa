#pragma once

#include <libpq-fe.h>

namespace orvane::db::postgres {

// Waits until a result can be read from `conn` without blocking. libpq has no read timeout of
// its own, so the socket is polled in short steps: `readTimeoutSeconds` (0: none) without a
// byte, or a stop request that the cancelled statement does not answer in time, shuts the
// socket (the connection is lost, the server rolls back) and throws DbError(Connect) with the
// line that says why.
void awaitResult(PGconn* conn, int readTimeoutSeconds);

}  // namespace orvane::db::postgres
