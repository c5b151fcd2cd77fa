/*
 * Checks and normalises number settings as text, with integerList splitting at commas, trimming
 * each item and rejecting the whole list when wholeNumber refuses one.
 */
#include "entities/payroll/FundebLists.h"

#include <cctype>

namespace orvane::entities {

std::optional<std::string> wholeNumber(const std::string& text) {
    std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and fails; 18 digits at most keep the value within a signed 64-bit
    // integer.
    if (text.size() == start || text.size() - start > 18)
        return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    return text;
}

std::optional<std::string> integerList(const std::string& list) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        std::size_t comma = list.find(',', from);
        std::string item = list.substr(from, comma == std::string::npos ? comma : comma - from);
        const auto first = item.find_first_not_of(" \t");
        item = first == std::string::npos
                   ? std::string()
                   : item.substr(first, item.find_last_not_of(" \t") - first + 1);
        if (!wholeNumber(item))
            return std::nullopt;
        out += (out.empty() ? "" : ", ") + item;
        // The last item ends the loop, so "15007," still tests the empty item after its comma and
        // fails.
        if (comma == std::string::npos)
            return out;
        from = comma + 1;
    }
}

}  // namespace orvane::entities
