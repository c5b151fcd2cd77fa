#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::run {

// Pieces of an Internet message that the mail report writes itself, so that what goes out
// is independent of any mail library's defaults.

// Quoted-printable body (RFC 2045) of UTF-8 text. CR LF, a lone LF or a lone CR end a line;
// every output line ends with CR LF and holds at most 76 characters, long lines being cut by
// soft line breaks. Blanks at the end of a line are encoded so no relay can strip them.
std::string encodeQuotedPrintable(std::string_view text);

// One header field "Name: value" + CR LF, folded so no line exceeds 78 characters. Line
// breaks and other control characters in the value become blanks, so a value can never start
// a header of its own. A value with non-ASCII text, or a word too long to fold, is written as
// RFC 2047 encoded words (=?UTF-8?B?...?=), each holding whole UTF-8 characters.
std::string headerField(std::string_view name, std::string_view value);

// "To"-style header of addresses separated by ", ", folded after a comma where needed.
std::string addressListField(std::string_view name, const std::vector<std::string>& addresses);

// RFC 5322 date in the workstation's time zone: "Tue, 05 Mar 2024 14:03:09 -0300".
std::string rfc5322Date(std::chrono::system_clock::time_point when);

}  // namespace orvane::run
