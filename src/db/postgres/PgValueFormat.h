#pragma once

#include <string>
#include <string_view>

namespace orvane::db::postgres {

// Type OIDs whose text the program reads differently from the server's output.
inline constexpr unsigned kDateOid = 1082;
inline constexpr unsigned kTimeOid = 1083;
inline constexpr unsigned kTimestampOid = 1114;
inline constexpr unsigned kTimestampTzOid = 1184;
inline constexpr unsigned kTimeTzOid = 1266;
inline constexpr unsigned kFloat4Oid = 700;
inline constexpr unsigned kFloat8Oid = 701;

// One non-NULL value as the program reads it, from the server's text output (DateStyle ISO)
// and the column's type: dates dd/mm/yyyy, date-times dd/mm/yyyy hh:mm:ss and times hh:mm:ss
// (fractions and zone dropped), floats as their shortest round-trip text. A year past 9999
// keeps all its digits and a date before Christ ends in " BC" ("05/01/2026 BC"). Anything
// else, and values these shapes do not fit (infinity), stays as the server wrote it.
std::string formatValue(unsigned typeOid, std::string_view text);

}  // namespace orvane::db::postgres
