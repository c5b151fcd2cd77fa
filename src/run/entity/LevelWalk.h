#pragma once

#include <string>
#include <vector>

#include "run/entity/Entity.h"
#include "run/entity/RowWriter.h"

namespace orvane::run {

// One level of a hierarchy read from the source one parent row at a time (e-Pública's expense
// chart: categories, groups, modalities, elements, details).
struct WalkLevel {
    SqlText query;                   // the level's query; placeholders are the source's own
    std::vector<Expr> parentParams;  // bound from the parent row, one per placeholder
};

// Reads the levels depth first on the source slots ZQryOrigem01.. (one per level): every row
// is written through `writer` before the level below is read for it, that level's query taking
// the row's values as bound parameters. A row that fails (a duplicate does not) abandons the
// rest of its level: the walk goes on with the next row of the level above, or ends at the top
// level. The partial gauge counts the rows of the top level. Returns false when a row failed.
// Errors of the source queries are not caught: they reach the driver.
bool walkLevels(const std::vector<WalkLevel>& levels, const RowWriter& writer, RunContext& ctx);

}  // namespace orvane::run
