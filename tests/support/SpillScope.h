#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

// For one test: results spill past `threshold` bytes into a fresh temporary folder (TMPDIR
// points there, so the default folder is the one used). Everything is put back afterwards.
class SpillScope {
  public:
    explicit SpillScope(std::size_t threshold);
    ~SpillScope();
    SpillScope(const SpillScope&) = delete;
    SpillScope& operator=(const SpillScope&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Names left in the folder; a spilled result must leave none, alive or gone.
    std::vector<std::string> leftovers() const;

  private:
    std::size_t previousThreshold_;
    std::string previousTmpdir_;
    bool hadTmpdir_;
    std::filesystem::path folder_;
};

// Open descriptors of this process onto deleted files under `folder`, with their permission
// bits: how a spilled result's file can be seen while it lives.
std::vector<unsigned> deletedFileModesUnder(const std::filesystem::path& folder);

// Makes writes past `bytes` fail in this process (EFBIG, SIGXFSZ ignored) until destroyed:
// a full disk without mounting one.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace orvane::test
