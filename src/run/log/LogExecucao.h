#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/InstallationFiles.h"

namespace orvane::run {

// Marker line that opens a run in the log (and frames the e-mail report).
inline constexpr std::string_view kLogSeparator =
    "//-----------------------------------------------------------------------------------//";

using Clock = std::function<std::chrono::system_clock::time_point()>;

// "dd/mm/yyyy" and "dd/mm/yyyy hh:mm:ss" (24-hour) in the workstation's local time.
std::string localDateText(std::chrono::system_clock::time_point when);
std::string localDateTimeText(std::chrono::system_clock::time_point when);

// The execution log: a Windows-1252 text file with CR LF line ends that holds the latest run.
// The file is opened and closed for every entry so it is complete up to the last one even
// when the program dies.
class ExecutionLog {
  public:
    explicit ExecutionLog(std::filesystem::path path, Clock clock = {});

    const std::filesystem::path& path() const { return path_; }

    // Appends one entry (UTF-8 text). Text beginning with "//" is written unchanged; anything
    // else is prefixed with "dd/mm/yyyy hh:mm:ss: ". Line breaks inside the text become CR LF,
    // so only the first physical line of a multi-line entry carries the date. Throws
    // std::system_error when the file cannot be written.
    void write(std::string_view text) const;

    // Empties the file, creating it when missing.
    void clear() const;

    // Losing a log line must not stop a run, so these report a write failure on stderr
    // instead of throwing.
    void GravaLog(std::string_view text) const;
    void LimpaLog() const;

  private:
    std::filesystem::path path_;
    Clock clock_;
};

// The lines of the log whose first ten characters equal `date` ("dd/mm/yyyy"), converted to
// UTF-8 and without their line ends. Marker and continuation lines carry no date and are left
// out. A missing file has no lines.
std::vector<std::string> linesOfDay(const std::filesystem::path& path, std::string_view date);

// The log beside the running executable.
std::filesystem::path defaultLogPath();

// The process-wide log used by GravaLog/LimpaLog; defaults to defaultLogPath().
void setExecutionLogPath(std::filesystem::path path);
const ExecutionLog& executionLog();

// The same on the process-wide log.
void GravaLog(std::string_view text);
void LimpaLog();

}  // namespace orvane::run
