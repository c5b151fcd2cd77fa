#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "run/entity/Entity.h"
#include "run/entity/RowWriter.h"

namespace orvane::run {

// Runs one source variant through the shared frame: caption, optional database switch,
// optional clearing, optional pre-filter, the source query, one statement per row with bound
// parameters, duplicate tolerance, error lines, captions and gauges. Returns true when neither
// the clearing nor any row failed. Errors outside the clearing and the rows (switch,
// pre-filter, source query) are not caught here: they reach the driver.
bool runVariant(const Variant& variant, RunContext& ctx);

// Runs the clearing statements on the client (ZQryDestino02) in the item's session. A failure
// is logged with the clearing's prefix, the server's message and, unless told otherwise, the
// statement; returns false then. A lost connection throws.
bool runClearing(const Clearing& clearing, RunContext& ctx);

// The values of one column of a result, NULL as empty text: the keys a pre-filter read.
std::vector<std::string> columnValues(const db::ResultSet& rows, std::size_t column);

// Closing steps on the client database (ZQryDestino01), not guarded: a failure throws DbError
// and reaches the driver. openOnClient runs a query (a stored function call) and drops its
// rows; execOnClient runs a statement without rows.
void openOnClient(RunContext& ctx, const std::string& sql);
void execOnClient(RunContext& ctx, const std::string& sql);
// A setting read from the client database before the source query (ZQryDestino01, not
// guarded): the first column of the first row, std::nullopt when there is none or it is NULL.
std::optional<std::string> readClientValue(RunContext& ctx, const std::string& sql);

}  // namespace orvane::run
