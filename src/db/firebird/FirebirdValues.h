#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::db::firebird {

// Character set ids as XSQLVAR reports them (low byte of sqlsubtype for text, sqlscale for
// text blobs). The connection is attached in WIN1252, the code page of the source systems'
// workstations: the server converts every declared character set to it, so that a literal of
// the statement and a column of the undeclared charset NONE meet in one byte encoding; NONE
// and OCTETS arrive as stored. A character of a declared charset that WIN1252 lacks fails the
// statement on the server ("Cannot transliterate character between character sets").
constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;
constexpr int kCharsetWin1252 = 53;

// True for bytes the server hands over unconverted; they are taken as Windows-1252 too.
inline bool isRawCharset(int charset) {
    return charset == kCharsetNone || charset == kCharsetOctets;
}

// Statement text or a text parameter in Windows-1252 for the server. A character outside
// Windows-1252 is refused (DbError naming it as <U+XXXX>) rather than sent as '?'.
std::string serverText(std::string_view utf8);

// A scaled integer (NUMERIC/DECIMAL) as exact decimal text: 123450, -2 -> "1234.50".
std::string scaledIntegerText(std::int64_t value, int scale);
// Shortest text that reads back as the same value; with a negative scale (NUMERIC stored as
// DOUBLE PRECISION in dialect 1 databases) fixed text with that many decimals instead.
std::string doubleText(double value, int scale);
std::string floatText(float value);

std::string dateText(const ISC_DATE& date);             // dd/mm/yyyy
std::string timeText(const ISC_TIME& time);             // hh:mm:ss
std::string timestampText(const ISC_TIMESTAMP& stamp);  // dd/mm/yyyy hh:mm:ss

// Text of a character column or text blob as UTF-8: every charset arrives in Windows-1252.
std::string columnText(std::string_view bytes);

// Text of a status vector: the server's words and values come in Windows-1252; a message of
// the client library or its system (valid UTF-8) is kept as it is.
std::string messageText(std::string_view bytes);

}  // namespace orvane::db::firebird
