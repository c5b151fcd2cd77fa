#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/ResultSet.h"
#include "run/entity/Entity.h"

namespace orvane::run {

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
    // The first failed row (a duplicate is no failure) ends the pass: no later row is
    // committed; the rows before it stay as any row that went in.
    bool stopAtFirstFailure = false;
    std::optional<DrawnIds> drawnIds{};
    // Rows already in the client database, found without a statement: counted as present.
    std::function<bool(const SourceRow&)> stored{};
};

// Returns false when a row failed (logged with the writer's prefix); counts into `stats`.
bool writeRows(const db::ResultSet& rows, const RowWriter& writer, RunContext& ctx,
               ItemStats& stats);

// A statement refused because the row is already there: the server's message says so in
// Portuguese or English, or the SQLSTATE is unique_violation. Not when the constraint the
// server names is one of `idKeys`, the unique keys on ids the program drew: a collision there
// is a fault, and the row would be lost. A server that names no constraint is read by its
// message alone.
bool isDuplicate(const std::string& message, const std::string& sqlState,
                 const std::string& constraint = {}, const std::vector<std::string>& idKeys = {});

// The logged form of a failed statement: prefix, the server's message, " Sql:", the statement
// with its lines joined by CR LF and ended by CR LF, then its parameter values when it has any.
std::string errorLine(const std::string& prefix, const std::string& message,
                      const std::string& statement, const db::Params& params);

}  // namespace orvane::run
