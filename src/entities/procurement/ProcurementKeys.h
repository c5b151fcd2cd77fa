#pragma once

#include <string>

namespace orvane::entities {

// The keys the procurement units share in their statements.

// The accounting managing unit whose code is parameter $n, as a sub-select.
std::string managingUnitByCode(int n);

// The bid of managing-unit code $n, year $n+1 and number $n+2, as a sub-select: null when the
// unit or the bid is not registered.
std::string bidByKey(int n);

}  // namespace orvane::entities
