#pragma once

#include <stdexcept>
#include <string>

namespace orvane::db {

// What went wrong decides what the caller does: a settings error is the user's to fix on
// the settings screen, a missing driver is the installation's, the others carry the
// database's own message and are logged as they stand.
enum class ErrorKind {
    Settings,       // a connection setting that cannot be used (non-numeric port, unknown kind)
    MissingDriver,  // the client library or ODBC driver of a kind is not installed
    Connect,        // the server refused or could not be reached
    Statement,      // a statement failed; the message is the server's
    Usage,          // the program used a slot or connection in a state it does not support
    Value,          // a value read back that cannot go into statement text as itself
};

class DbError : public std::runtime_error {
  public:
    DbError(ErrorKind kind, const std::string& message, std::string sqlState = {},
            std::string constraint = {})
        : std::runtime_error(message),
          kind_(kind),
          sqlState_(std::move(sqlState)),
          constraint_(std::move(constraint)) {}

    ErrorKind kind() const { return kind_; }
    // Five-character SQLSTATE where the driver reports one, empty otherwise.
    const std::string& sqlState() const { return sqlState_; }
    // The constraint (or unique index) the server names as refusing the row, empty otherwise.
    const std::string& constraint() const { return constraint_; }

  private:
    ErrorKind kind_;
    std::string sqlState_;
    std::string constraint_;
};

}  // namespace orvane::db
