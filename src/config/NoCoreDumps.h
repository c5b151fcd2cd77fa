#pragma once

#include <optional>
#include <string>

namespace orvane::config {

// Both programs hold deciphered passwords in memory, so neither may leave a core dump: the
// process is made non-dumpable (no core, no ptrace by other users' processes) and its core
// size limit, soft and hard, is set to 0. Called first thing in main. std::nullopt when done,
// otherwise the message to print (the program goes on: refusing to start would help nobody).
std::optional<std::string> forbidCoreDumps();

}  // namespace orvane::config
