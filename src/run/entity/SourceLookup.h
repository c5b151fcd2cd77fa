#pragma once

#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// A second source query run for every row with values of the row bound as parameters (the
// latest history of an employee as of the month): the columns of its first row join the row.
struct SourceRead {
    // The query's columns that join the row, in order, read by name from its first row.
    std::vector<std::string> columns;
    SqlText sql;               // the source's own placeholders; settings joined in as text
    std::vector<Expr> params;  // bound, in order
    bool odbc = false;         // AQryOrigem02 (Betha Sapo) instead of ZQryOrigem02
    // The values when the query gives no row, one per column; empty: all null.
    db::Params whenNone{};
    // The names the columns take in the row, when not their own.
    std::vector<std::string> names{};
};

RowLookup sourceLookup(SourceRead read);

}  // namespace orvane::run
