#pragma once

#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::entities {

// What the payroll units share.

// The id of the payroll managing unit whose code is parameter $n, as a sub-select.
std::string unitByCode(int n);

// The clearing of a table of months: the configured year from the configured month on.
run::Clearing monthClearing(const std::string& table, std::string prefix);

// The month joined to the year in IPM's yyyymm periods: two digits.
std::string twoDigitMonth(const std::string& month);

// An e-Pública regime list ("1,3", "1 3", "1,,3"): its codes in order, split at every comma
// and every run of blanks, empty items skipped; a blank list gives the one code "0".
std::vector<std::string> regimeCodes(const std::string& list);

}  // namespace orvane::entities
