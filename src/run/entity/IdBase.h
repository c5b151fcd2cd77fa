#pragma once

#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// Where a pass's drawn ids start, and which unique keys guard them.
struct IdBase {
    long long largest = 0;          // the largest id in the table, 0 when it is empty
    std::vector<std::string> keys;  // unique keys (and indexes) on the id column, by name
};

// Reads the base once, after the clearing: inside the item's transaction the table is locked
// first (a no-op when the clearing already holds it), so nobody writes an id above it until
// the item ends. The reads themselves walk the clearing's deleted entries once per pass, not
// once per row. Throws DbError with the server's message.
IdBase readIdBase(const DrawnIds& ids, RunContext& ctx);

}  // namespace orvane::run
