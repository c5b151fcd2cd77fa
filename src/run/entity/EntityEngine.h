#pragma once

#include <string>
#include <vector>

#include "db/Backend.h"
#include "run/entity/Entity.h"

namespace orvane::run {

// Runs one source variant through the shared frame: caption, optional database switch,
// optional clearing, optional pre-filter, the source query, one statement per row with bound
// parameters, duplicate tolerance, error lines, captions and gauges. Returns true when neither
// the clearing nor any row failed. Errors outside the clearing and the rows (switch,
// pre-filter, source query) are not caught here: they reach the driver.
bool runVariant(const Variant& variant, RunContext& ctx);

// The values of one column of a result, NULL as empty text: the keys a pre-filter read.
std::vector<std::string> columnValues(const db::ResultSet& rows, std::size_t column);

// A statement run once per source row with the row's values as bound parameters: the frame's
// row loop (row caption, gauge, pipeline, duplicate tolerance, error lines). Variants use it
// through runVariant; hooks use it for a pass of their own (a second source query).
struct RowWriter {
    std::string statement;     // $1.. for the parameters
    std::vector<Expr> params;  // one per placeholder, in order
    std::string errorPrefix;
    std::string codeColumn;  // row caption: code " - " name (name optional)
    std::string nameColumn;
    std::function<std::string(const SourceRow&)> rowCaption;  // instead of code and name
    std::function<bool(const SourceRow&)> skip;  // rows passed over without a statement
};

// Returns false when a row failed (logged with the writer's prefix); counts into `stats`.
bool writeRows(const db::ResultSet& rows, const RowWriter& writer, RunContext& ctx,
               ItemStats& stats);

// Closing steps on the client database (ZQryDestino01), not guarded: a failure throws DbError
// and reaches the driver. openOnClient runs a query (a stored function call) and drops its
// rows; execOnClient runs a statement without rows.
void openOnClient(RunContext& ctx, const std::string& sql);
void execOnClient(RunContext& ctx, const std::string& sql);

// A statement refused because the row is already there: the server's message says so in
// Portuguese or English, or the SQLSTATE is unique_violation.
bool isDuplicate(const std::string& message, const std::string& sqlState);

// The logged form of a failed statement: prefix, the server's message, " Sql:", the statement
// with its lines joined by CR LF and ended by CR LF, then its parameter values when it has any.
std::string errorLine(const std::string& prefix, const std::string& message,
                      const std::string& statement, const db::Params& params);

}  // namespace orvane::run
