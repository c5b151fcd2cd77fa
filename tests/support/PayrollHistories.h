#pragma once

#include "support/Replay.h"

namespace orvane::test {

// Betha Sapo's latest histories of the payroll fixture's employees (10 and 11 of entity 1) as of
// January 2024, read with TOP 1: answered by replay, by unit and registration.
void sapoPayrollHistories(ReplaySource& replay);

}  // namespace orvane::test
