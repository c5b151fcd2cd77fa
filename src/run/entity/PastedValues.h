#pragma once

#include <string>
#include <string_view>

#include "db/Backend.h"
#include "db/ResultSet.h"

namespace orvane::run {

// Values read from the client database or the configuration on their way into source-query
// text. Each is checked where it is pasted: a value that cannot be written as itself throws
// DbError(Value) with a line naming where it was read (`origin`, for example
// "shcontabil.tbplanocontabil, coluna cdcontacontabil"), so the item fails and the source
// never sees it.

// An optional minus and digits.
bool isWholeNumber(std::string_view text);

// A '...' literal by the quoting rule (inner single quotes doubled), for a server that reads
// backslashes by `rule`: doubled where they start escapes. Refuses a NUL byte, and a backslash
// before a line break where the server would drop both.
std::string pastedText(std::string_view value, std::string_view origin,
                       db::BackslashRule rule = db::BackslashRule::Plain);

// An optional minus and digits, as is; anything else is refused.
std::string pastedNumber(std::string_view value, std::string_view origin);

// A key of the pre-filter rule: a whole number as is, any other key as a literal.
std::string pastedKey(std::string_view value, std::string_view origin,
                      db::BackslashRule rule = db::BackslashRule::Plain);

// The first table after FROM in a client query ("shcontabil.tbplanocontabil"), to name where
// its values were read.
std::string tableReadBy(std::string_view sql);

// The rows a pre-filter read from the client database, handed out as source-query text.
class PresentKeys {
  public:
    PresentKeys(const db::ResultSet& rows, std::string table, db::BackslashRule rule)
        : rows_(rows), table_(std::move(table)), rule_(rule) {}

    std::size_t rowCount() const { return rows_.rowCount(); }
    bool isNull(std::size_t r, std::size_t c) const { return rows_.isNull(r, c); }
    // The value as read, for tests on it; never for the text.
    std::string_view value(std::size_t r, std::size_t c) const { return rows_.value(r, c); }

    std::string text(std::size_t r, std::size_t c) const;
    std::string number(std::size_t r, std::size_t c) const;
    std::string key(std::size_t r, std::size_t c) const;

    // "table, coluna column" for column c.
    std::string origin(std::size_t c) const;
    db::BackslashRule rule() const { return rule_; }

  private:
    const db::ResultSet& rows_;
    std::string table_;
    db::BackslashRule rule_;
};

}  // namespace orvane::run
