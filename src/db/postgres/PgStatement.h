#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/postgres/PgTextCodec.h"

namespace orvane::db::postgres {

// A statement ready for PQexecParams/PQsendQueryParams: text and parameters in the
// connection's encoding, with the pointer array libpq takes (nullptr binds NULL).
// True for an error after which the server closes the session (FATAL, PANIC: a terminated
// backend, a shutdown), so nothing more can get through the connection.
bool endsSession(const PGresult* result);

class PgStatement {
  public:
    // `params` must outlive the statement: its text is used in place where no conversion is due.
    PgStatement(const std::string& sql, const Params& params, const PgTextCodec& codec);
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    const char* text() const { return text_.c_str(); }
    int paramCount() const { return static_cast<int>(pointers_.size()); }
    const char* const* paramValues() const { return pointers_.data(); }

  private:
    std::string text_;
    std::vector<std::string> converted_;
    std::vector<const char*> pointers_;
};

}  // namespace orvane::db::postgres
