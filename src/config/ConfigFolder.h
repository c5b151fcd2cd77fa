#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::config {

// The configuration folder as both programs name every installation file from: absolute and
// without "." or ".." parts, fixed once at start. A relative folder would put the quit socket
// in the system's temporary folder (Qt takes a relative socket name as a name there) and leave
// the lock, the log and the summary to the working directory of the moment.
std::filesystem::path absoluteConfigDir(const std::filesystem::path& dir);

// Why the folder cannot hold the installation's files (missing, or not a folder), naming it;
// std::nullopt when it is a folder.
std::optional<std::string> configDirProblem(const std::filesystem::path& dir);

}  // namespace orvane::config
