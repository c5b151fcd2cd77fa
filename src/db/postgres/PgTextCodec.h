#pragma once

#include <string>
#include <string_view>

namespace orvane::db::postgres {

// Text between the program (UTF-8) and one connection. A SQL_ASCII database declares no
// encoding; its bytes are taken as Windows-1252, the code page the source systems wrote with.
class PgTextCodec {
  public:
    explicit PgTextCodec(bool windows1252 = false) : windows1252_(windows1252) {}

    bool windows1252() const { return windows1252_; }

    // Statement text and parameters on their way to the server. Text a Windows-1252 connection
    // cannot hold is refused with a DbError naming it, never stored with '?' in its place:
    // what the citizens read must not change silently.
    std::string toServer(std::string_view utf8) const;
    // Values and column names read back.
    std::string fromServer(std::string_view bytes) const;

  private:
    bool windows1252_;
};

// A libpq or server message as the program shows it: surrounding white space trimmed, and
// bytes that are not UTF-8 (a SQL_ASCII database quoting its own data) read as Windows-1252.
std::string serverMessage(const char* message);

}  // namespace orvane::db::postgres
