#pragma once

#include <filesystem>

namespace orvane::updater {

// Replaces the main executable so that the folder always holds a complete one: the new file is
// written beside it under a temporary name, the current one gets a second name (the backup, a
// hard link) and the new file is renamed over it in one step. Rolling back renames the backup
// over it again. The temporary file is removed unless it was installed.
class ExecutableSwap {
  public:
    ExecutableSwap(std::filesystem::path programDir, std::string programName,
                   std::string backupName);
    ~ExecutableSwap();
    ExecutableSwap(const ExecutableSwap&) = delete;
    ExecutableSwap& operator=(const ExecutableSwap&) = delete;

    const std::filesystem::path& executable() const { return executable_; }
    const std::filesystem::path& backup() const { return backup_; }
    const std::filesystem::path& temporary() const { return temporary_; }

    // Removes a backup left by an interrupted update and creates the temporary file (mode
    // 0600 until installed). Returns its descriptor. Throws std::runtime_error.
    int prepare();
    // Makes the temporary file executable, flushes it, links the backup and renames the new
    // file into place. Throws std::runtime_error (nothing changed then).
    void install();
    // Puts the old executable back (or removes the new one when there was none before).
    // Best effort; returns false when the old executable could not be restored.
    bool rollback();
    // Removes the backup once the new program is known to work.
    void commit();

    // Removes the temporary files an updater killed mid-download left in the folder
    // (".<program>.download-*"). A file still being written is locked by its updater and
    // stays. Call it holding the updater lock. Returns how many were removed.
    static int removeStale(const std::filesystem::path& programDir, const std::string& programName);

  private:
    std::filesystem::path dir_, executable_, backup_, temporary_;
    int fd_ = -1;
    bool installed_ = false;
    bool hadOld_ = false;
};

}  // namespace orvane::updater
