#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::app {

// Number of characters a terminal shows for UTF-8 text: one per code point, so "Funções" is
// seven wide although it takes nine bytes.
std::size_t displayWidth(std::string_view utf8);

// The text followed by blanks up to `width` displayed characters, for a column on the
// terminal; longer text is kept whole.
std::string padRight(std::string_view utf8, std::size_t width);

}  // namespace orvane::app
