#pragma once

#include <string>
#include <string_view>

namespace orvane::run {

// Text with every control character written as a backslash sequence, so that no value can
// break a line or a record of a file the program writes: a backslash is `\\`, TAB `\t`, LF
// `\n`, CR `\r`, any other C0 control or DEL `\xHH` (two upper-case hex digits). Everything
// else, UTF-8 included, stays as it is.
std::string escapeControls(std::string_view text);

// The reverse of escapeControls. A sequence escapeControls never writes, or a backslash at
// the end, stops the reading: `bad` receives a short reason (Portuguese, for a message) and
// the text read so far is returned.
std::string unescapeControls(std::string_view text, std::string* bad);

// A database's error message as a log entry shows it. The message's own lines stay lines:
// a break followed by a field label in capitals ("DETAIL:", "DETALHE:", "LINE 1:") or by the
// caret line that points into a statement. Any other control character is escaped as by
// escapeControls, so a value the message quotes cannot start a line of its own.
std::string escapeMessageValues(std::string_view message);

// Statement text as a log entry shows it: its own line breaks stay, but control characters
// inside a quoted literal (a value pasted into the text) are escaped.
std::string escapeLiteralControls(std::string_view statement);

}  // namespace orvane::run
