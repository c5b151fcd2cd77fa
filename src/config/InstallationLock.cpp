#include "config/InstallationLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "config/InstallationFiles.h"

namespace orvane::config {

InstallationLock::InstallationLock(const std::filesystem::path& configDir) {
    std::filesystem::path path = configDir / kInstallationLockName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

InstallationLock::~InstallationLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace orvane::config
