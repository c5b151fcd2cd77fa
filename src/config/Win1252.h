#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::config {

// Windows-1252 is the code page of the workstations this program came from: Config.ini,
// the execution log and source databases of undeclared encoding hold it.

// Every byte maps to a character (the five unassigned bytes 0x81 0x8D 0x8F 0x90 0x9D map to
// the C1 controls of the same number, as Windows does), so this never fails.
std::string cp1252ToUtf8(std::string_view bytes);

// std::nullopt when the text holds a character outside Windows-1252 or is not valid UTF-8.
std::optional<std::string> utf8ToCp1252(std::string_view utf8);

// Like utf8ToCp1252, but a character outside Windows-1252 becomes '?'. For text that must be
// written whatever it holds (log lines, parameters of a Windows-1252 connection).
std::string utf8ToCp1252Lossy(std::string_view utf8);

// The text with each character outside Windows-1252 spelled "<U+1F600>" (a byte that is not
// UTF-8 as "<0xFF>"), so a message written in Windows-1252 still tells the original value.
std::string cp1252Spelled(std::string_view utf8);

}  // namespace orvane::config
