#pragma once

#include <filesystem>

namespace orvane::config {

// One run at a time per installation, desktop or headless: an exclusive lock on a file in the
// configuration folder, held for the life of the object and released by the kernel if the
// process dies.
class InstallationLock {
  public:
    explicit InstallationLock(const std::filesystem::path& configDir);
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // False when another run of this installation holds the lock.
    bool acquired() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace orvane::config
