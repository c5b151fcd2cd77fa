#pragma once

#include <vector>

#include "run/entity/Entity.h"

namespace orvane::entities {

// IPM: the budget alteration acts of the year with the laws and decrees that authorised them
// (registered as legal texts when missing), then the lines of each act. They follow the IPM
// expense changes in the same item and run whatever came before; any failure fails the item.
std::vector<run::Variant> budgetAlterationActStages();

}  // namespace orvane::entities
