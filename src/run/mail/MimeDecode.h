#pragma once

#include <string>
#include <string_view>

namespace orvane::run {

// Reading back what Mime.h writes, written apart from the encoder so that checking a message
// with it does not repeat the encoder's own mistakes. Used to check the messages the mail
// report sends.

// Quoted-printable to bytes: "=XX" escapes, soft line breaks removed, CR LF kept.
std::string decodeQuotedPrintable(std::string_view text);

// An unstructured header value as received (possibly folded) to UTF-8 text: unfolded,
// leading blanks dropped, RFC 2047 encoded words (B or Q) decoded and the blanks between two
// encoded words dropped.
std::string decodeHeaderValue(std::string_view value);

}  // namespace orvane::run
