#pragma once

#include <filesystem>
#include <string>

#include "config/InstallationFiles.h"

namespace orvane::config {

// One run at a time per installation, desktop or headless: an exclusive lock on a file in the
// configuration folder, held for the life of the object and released by the kernel if the
// process dies. The updater keeps its own lock file the same way.
class InstallationLock {
  public:
    explicit InstallationLock(const std::filesystem::path& configDir,
                              const char* fileName = kInstallationLockName);
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    bool acquired() const { return fd_ >= 0; }
    // Another process holds the lock. Only then: a lock file that cannot be opened is not a
    // run in progress.
    bool busy() const { return busy_; }
    // Why the lock could not be taken when it is neither acquired nor busy, naming the file.
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    bool busy_ = false;
    std::string error_;
};

}  // namespace orvane::config
