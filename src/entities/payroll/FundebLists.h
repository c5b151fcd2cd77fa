#pragma once

#include <optional>
#include <string>

namespace orvane::entities {

// Client settings the FUNDEB item joins into source query text.

// A comma-separated list of whole numbers ("15007", "15007, 15008"), blanks around the items
// allowed: the list as written back with ", " between the numbers; std::nullopt when an item is
// empty or not a whole number.
std::optional<std::string> integerList(const std::string& list);

// A whole number (optionally negative): the text itself, std::nullopt otherwise.
std::optional<std::string> wholeNumber(const std::string& text);

}  // namespace orvane::entities
