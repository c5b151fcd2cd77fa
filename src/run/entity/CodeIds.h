#pragma once

#include <string>
#include <unordered_map>

#include "db/Backend.h"
#include "db/ResultSet.h"
#include "run/entity/Expr.h"

namespace orvane::run {

struct RunContext;

// Ids of the client database by code (the year's accounts, the year's resource links), read
// once per item before its rows instead of one look-up per row. A code that has none is
// reported once per change of code, in the order of the source rows (which come ordered by
// code), as a per-row look-up that remembers the last code would report it.
class CodeIds {
  public:
    // Reads `sql` (first column the code, second the id) on the client connection.
    void load(RunContext& ctx, const std::string& sql);
    // The id of a code, NULL for a blank code or one without an id.
    db::Param find(const std::string& code) const;
    // Logs `message` + code for every change of code in `column` of `rows` whose code has no
    // id. A blank code (NULL read as empty text) is reported too when `blankIsMissing`; else it
    // stands for "none" and is not reported. Returns the number of lines logged.
    int reportMissing(const db::ResultSet& rows, const std::string& column,
                      const std::string& message, RunContext& ctx,
                      bool blankIsMissing = false) const;

  private:
    std::unordered_map<std::string, std::string> ids_;
};

// A row parameter: the id of the row's code in `ids`, NULL when it has none (an id carried
// over from another code would misfile the row). `ids` must outlive the expression.
Expr idOf(const CodeIds& ids, std::string column);

}  // namespace orvane::run
