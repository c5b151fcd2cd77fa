#pragma once

#include <string>

namespace orvane::entities {

// The keys the procurement units share in their statements (the managing unit by code is
// managingUnitId of UnitBuilder.h).

// The bid of managing-unit code $n, year $n+1 and number $n+2, as a sub-select: null when the
// unit or the bid is not registered.
std::string bidByKey(int n);

}  // namespace orvane::entities
