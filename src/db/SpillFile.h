#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane::db {

// An anonymous temporary file for the rows of a large result. It is created 0600 inside a
// private 0700 folder and both are unlinked at once, keeping only the descriptor: nothing is
// left on disk on any way out, a crash included. Failures throw DbError(Statement) naming the
// folder and the system's reason, so a full disk ends the item with a message that says so.
class SpillFile {
  public:
    // Creates the file under `folder` (the system's temporary folder when empty).
    explicit SpillFile(const std::filesystem::path& folder);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Writes all of `data` at the end of the file.
    void write(const void* data, std::size_t size);
    // The end of the file: where the next write lands.
    std::uint64_t size() const { return size_; }
    // Reads exactly `size` bytes at `offset` (written earlier).
    void read(std::uint64_t offset, void* into, std::size_t size) const;

  private:
    [[noreturn]] void fail(const char* doing, int error) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string folder_;
};

}  // namespace orvane::db
