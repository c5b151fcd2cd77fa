#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvane::test {

// The execution log at `path` as UTF-8 without the time at the start of its lines, which
// differs between runs; empty when there is no log.
std::string logWithoutTimes(const std::filesystem::path& path);

// How many times `what` occurs in `text`, overlapping occurrences included.
std::size_t count(const std::string& text, const std::string& what);

}  // namespace orvane::test
