#pragma once

#include <string>
#include <vector>

#include "db/ResultSet.h"

namespace orvane::run {

struct RunSettings;

// Some source queries give several rows for one destination key (one per entry date, or one
// per kind of entry) or read again periods that the clearing kept. Under a unique key only the
// first of such rows would go in and the others would pass as duplicates: amounts lost. The
// rows are therefore summed per key and the kept periods dropped before they are written.

// The rows summed per key, in the order keys are first met: the key is every column except
// `amounts`, whose exact decimal values are added (NULL adds nothing; all NULL stays NULL).
// Rows of a period below `firstPeriod` in `periodColumn` are dropped first (no column: none).
db::ResultSet sumPerKey(const db::ResultSet& rows, const std::vector<std::string>& amounts,
                        const std::string& periodColumn = "", int firstPeriod = 0);

// The first period a clearing of the form "start month 1: the whole year, else periods from
// the start month" replaces: 0 for start month 1, otherwise the start month.
int firstClearedPeriod(const RunSettings& settings);

// Exact decimal addition of two texts with an optional minus and a decimal point ("12.5",
// "-3", ".75"); empty text when either is not such a number.
std::string addDecimals(const std::string& a, const std::string& b);

}  // namespace orvane::run
