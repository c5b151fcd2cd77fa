#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::entities {

// Amounts handled as whole cents, so that the parts of a split add up exactly to the whole.

// "1234.5", "-0.01", "1234,56" (decimal comma) to cents; nullopt for text that is not such an
// amount or has non-zero digits past the cents.
std::optional<long long> parseCents(std::string_view amount);

// Cents as decimal text with a point and two decimals: -1 gives "-0.01".
std::string centsText(long long cents);

// Splits `totalCents` by the percentages (decimal text, in the order given, the largest last):
// every share but the last is total x percentage / 100 rounded to the cent, halves to even;
// the last share takes what remains. One share takes the whole amount; no share gives nothing.
// Throws std::invalid_argument for a percentage that is not a decimal number.
std::vector<long long> splitByShares(long long totalCents,
                                     const std::vector<std::string>& percentages);

}  // namespace orvane::entities
