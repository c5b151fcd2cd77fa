#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace orvane::app {

// Exit codes of `OrvaneV2 --sync` (docs/headless.md).
inline constexpr int kSyncOk = 0;
inline constexpr int kSyncFailed = 1;
inline constexpr int kSyncUsage = 2;
inline constexpr int kSyncNewerVersion = 3;
inline constexpr int kSyncNothingToDo = 4;
inline constexpr int kSyncBusy = 5;
inline constexpr int kSyncStopped = 6;  // SIGTERM or SIGINT stopped the run

struct SyncOptions {
    std::filesystem::path configDir;
    std::vector<std::string> items;  // --items: flags in any order; empty: the screen's choice
    bool dryRun = false;
    bool pipelined = true;  // --one-by-one turns the pipelined writes off (for measurements)
};

// A run without a window: the same driver as the desktop's start button, progress on `out`,
// boxes written to the log and `err` instead of waiting for anyone, the per-item summary at
// the end. Takes the installation lock: a second run of the same installation exits kSyncBusy.
int runHeadlessSync(const SyncOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::app
