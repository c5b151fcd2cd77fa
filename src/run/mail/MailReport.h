#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::run {

// The e-mail report of a successful run: the day's lines of the execution log, sent as one
// plain-text message over SMTP. Takes plain values; reading them from Config.ini is the
// caller's business.

struct MailSettings {
    std::string server;
    int port = 0;      // 0: the SMTP default (25)
    std::string user;  // empty: no login
    std::string password;
    std::string from;
    std::string recipients;  // comma-separated, as stored
    std::string clientName;  // goes into the subject
    // Trust anchor for the server's certificate; empty uses the system's store.
    std::string caFile;
    // Plain SMTP is accepted only towards this machine (127.0.0.0/8, ::1, "localhost") and
    // only when this is set; anything else must switch to TLS with STARTTLS.
    bool allowPlainLoopback = false;
};

// A recipient list or sender address that cannot be used; the message names the address.
class MailError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SendResult {
    bool ok = false;
    std::string error;  // Portuguese, with the SMTP library's own detail; never the password
};

// The report text: separator, start marker, separator, each day line + CR LF, separator,
// end marker, separator; every line ended by CR LF. The lines are UTF-8.
std::string buildReportText(const std::vector<std::string>& dayLines);

// Addresses of a comma list, trimmed, empty entries dropped. Throws MailError for an address
// with a line break, another control character or a blank inside, or without text on both
// sides of an '@'.
std::vector<std::string> parseRecipients(const std::string& text);

// The complete message (headers, blank line, quoted-printable body), CR LF line ends.
// Throws MailError when the sender or a recipient cannot be used.
std::string buildMessage(const MailSettings& settings, const std::string& body,
                         std::chrono::system_clock::time_point now);

// Whether server names this machine by address or as "localhost"; names are not resolved.
bool isLoopbackServer(std::string server);

// Sends body as the report. The connection is closed in every case.
SendResult sendReport(const MailSettings& settings, const std::string& body);

}  // namespace orvane::run
