#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// A record of the client database found by its key and, when absent, registered from the row
// (an employee, a position, an event): the id drawn from its sequence first, then the insert.
// The drawn id is used only when its insert went in: after a refusal as a duplicate the record
// is looked up again, after any other refusal the id is null and the line is logged. Within an
// item, keys already answered (its own inserts included) are served from memory.
struct FindOrCreate {
    std::string column;        // the id's column in the row
    std::string lookupSql;     // $1.. the key: the id
    std::vector<Expr> key;     // the look-up's parameters, in order
    std::string nextIdSql;     // draws the id, e.g. "(select nextval('...') as nextid)"
    std::string insertSql;     // $1 the drawn id, $2.. the values; empty: only looked up
    std::vector<Expr> values;  // the insert's parameters after the id, in order
    std::string prefix;        // message of a refused insert
    bool failsItem = true;     // a refused insert fails the item
    // Only when this holds is the record looked for; otherwise the id is null.
    std::function<bool(const SourceRow&)> needed{};
    // Runs once before the first look-up of each key (e.g. records the key needs first).
    std::function<void(RunContext&, const SourceRow&)> prepare{};
    // A record obtained only for a record that is absent (the person of a new employee), through
    // its own look-up; its value is the insert's parameter values[forNewAt], whose own
    // expression is not used.
    std::optional<RowLookup> forNew{};
    std::size_t forNewAt = 0;
};

RowLookup findOrCreate(FindOrCreate f);

// The row's column is not blank after trimming blanks (a code the source gives).
std::function<bool(const SourceRow&)> given(std::string column);

}  // namespace orvane::run
