#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// Whether `variant`, run for the checked item at `at`, keeps its transaction open for the next
// checked item: that item is the unit it names (Variant::holdsTransactionFor) and has a
// variant for the source system.
bool holdsForNext(const Variant& variant, const std::vector<std::string>& checked, std::size_t at,
                  const UnitLookup& units, int empresa);

// The line of an item whose writes were undone with the item it waited for.
std::string pairUndoneLine(const std::string& caption, const std::string& laterCaption);

}  // namespace orvane::run
