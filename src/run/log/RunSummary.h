#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/InstallationFiles.h"

namespace orvane::run {

// A machine-readable companion of the execution log: what the latest run did per item.
// Format in docs/run-summary.md.

inline constexpr int kSummaryFormatVersion = 1;

enum class RunOutcome { InProgress, Succeeded, Failed };

struct ItemSummary {
    std::string flag;
    std::string caption;
    long long rowsRead = 0;
    long long inserted = 0;
    long long skippedAsPresent = 0;  // refused by a unique key: already in the client database
    long long failed = 0;
    double seconds = 0;

    bool operator==(const ItemSummary&) const = default;
};

struct RunSummary {
    std::string startedAt;  // "dd/mm/yyyy hh:mm:ss", local time
    std::string endedAt;    // empty while the run goes on
    RunOutcome outcome = RunOutcome::InProgress;
    std::vector<ItemSummary> items;  // in the order they ran

    bool operator==(const RunSummary&) const = default;
};

// The summary file beside the given execution log.
std::filesystem::path summaryPathBeside(const std::filesystem::path& logPath);

std::string formatRunSummary(const RunSummary& summary);
// Throws std::runtime_error naming the line when the text is not a summary of this version.
RunSummary parseRunSummary(std::string_view text);

// Replaces the file as a whole (temporary file, then rename), so a reader sees either the old
// or the new summary. Throws std::system_error.
void writeRunSummary(const std::filesystem::path& path, const RunSummary& summary);
// Throws std::runtime_error when the file is missing or malformed.
RunSummary readRunSummary(const std::filesystem::path& path);

}  // namespace orvane::run
