#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/Backend.h"
#include "db/SocketKeepalive.h"

namespace orvane::db::postgres {

// Seconds libpq waits for the server before giving up, unless params.extra sets its own.
inline constexpr int kConnectTimeoutSeconds = 15;

using Keywords = std::vector<std::pair<std::string, std::string>>;

// Keyword/value pairs for PQconnectdbParams, in order. Empty values and a port of 0 are left
// out so libpq applies its defaults; params.extra comes last, and libpq keeps the last value of
// a repeated keyword, so an extra parameter may override a default. Throws DbError(Settings)
// for a port outside 0..65535.
Keywords connectKeywords(const ConnectionParams& params);

}  // namespace orvane::db::postgres
