#pragma once

#include <vector>

#include "db/ResultSet.h"
#include "run/entity/Entity.h"

namespace orvane::run {

// The source rows with one more column per look-up that names one, each row's values found by
// the look-ups in order. Sets `failed` when a look-up reports a failure that fails the item;
// errors of look-up statements are not caught.
db::ResultSet withLookups(const db::ResultSet& rows, const std::vector<RowLookup>& lookups,
                          RunContext& ctx, bool& failed);

}  // namespace orvane::run
