#pragma once

#include <string>
#include <string_view>

#include "db/Backend.h"

namespace orvane::run {

// Blank: nothing left once leading and trailing blanks and control characters are removed.
// The helpers below test for blank but never trim what they pass on.
bool isBlank(std::string_view text);

// The text without its leading and trailing blanks and control characters (those isBlank
// passes over).
std::string Trim(std::string_view text);

// Source amounts arrive with a decimal comma: blank gives NULL, otherwise every comma becomes
// a point (only commas: "1.234,56" gives "1.234.56").
db::Param FormataNumeroSql(std::string_view text);

// Swaps a date between day-first and year-first order: "31/12/2024" gives "2024/12/31",
// "2024-12-31" gives "31/12/2024". A year of more than four digits keeps them all
// ("05/01/12026" gives "12026/01/05") and a date before Christ keeps its " BC", so the client
// stores what the source holds or refuses it naming that value. A time after the date is
// dropped. Text of another shape is swapped by position (third character "/" or "-": day
// first); blank text comes back unchanged.
std::string InverteData(std::string_view text);

// Blank gives NULL, otherwise InverteData of the text.
db::Param FormataDataSql(std::string_view text);

// Blank gives NULL, otherwise the text unchanged (numbers and codes).
db::Param ValorOuNull(std::string_view text);

// Blank gives NULL, otherwise the text unchanged.
db::Param TextoOuNull(std::string_view text);

// "Janeiro".."Dezembro" for 1..12; empty text for anything else.
std::string NomeDoMes(int month);
// Same, for the month as held in Config.ini (digits, "1" or "01").
std::string NomeDoMes(std::string_view monthText);

// Upper case by the Windows-1252 rules on UTF-8 text: a-z, à-þ except ÷, and š œ ž ÿ.
// Everything else, ß included, is left as it is.
std::string UpperCp1252(std::string_view text);

// The number of characters (UTF-8 code points) of the text.
std::size_t CharCount(std::string_view text);

// `count` characters of the text from the 1-based character `first` on, clamped to what is
// there: a cut never splits a character, whatever its bytes.
std::string Copy(std::string_view text, std::size_t first, std::size_t count);

// An SQL string literal: single quotes around, every inner single quote doubled.
std::string QuotedStr(std::string_view text);

}  // namespace orvane::run
