#pragma once

#include <optional>
#include <string>

#include "run/entity/Entity.h"
#include "run/entity/RowWriter.h"

namespace orvane::run {

// A further step of an item after its main rows, in the item's session: its own caption, an
// optional clearing, a query on the source or on the client, and a row writer. E.g. a load
// from a stage table, or the alterations that follow the revenue collection.
struct Pass {
    std::string caption;
    std::optional<Clearing> clearing;
    SqlText query;
    bool queryOnClient = false;  // read on the client (ZQryDestino01) instead of the source
    RowWriter writer;
};

// Caption and gauge reset, clearing, query, rows through the shared writer. Returns false when
// the clearing or a row failed; after a failed clearing nothing is read. Query errors reach
// the driver.
bool runPass(const Pass& pass, RunContext& ctx);

}  // namespace orvane::run
