#pragma once

#include <string>

#include "db/ResultSet.h"

namespace orvane::test {

// A result as text: one line per row, values separated by "|", NULL as \N.
inline std::string resultText(const db::ResultSet& r) {
    std::string out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        for (std::size_t c = 0; c < r.columnCount(); ++c)
            out +=
                (c ? "|" : "") + (r.isNull(i, c) ? std::string("\\N") : std::string(r.value(i, c)));
        out += "\n";
    }
    return out;
}

}  // namespace orvane::test
