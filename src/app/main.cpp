#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/desktop/Desktop.h"
#include "config/CommandLine.h"
#include "config/ConfigFolder.h"
#include "config/NoCoreDumps.h"

namespace {

bool displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    if (auto problem = orvane::config::forbidCoreDumps())
        std::fprintf(stderr, "%s\n", problem->c_str());
    // Copied before Qt sees them, so every argument reaches our own parser unchanged.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Without a mode the program is the desktop, where a display exists; it makes its own
    // QApplication. Everything else runs without a display: QCoreApplication only.
    orvane::config::CommandLine cmd = orvane::config::parseCommandLine(args);
    if (cmd.error.empty() && cmd.mode == orvane::config::CliMode::None && displayAvailable())
        return orvane::desktop::runDesktop(
            orvane::config::absoluteConfigDir(cmd.configDir.value_or(executableFolder())));
    QCoreApplication app(argc, argv);
    return orvane::app::runCommandLine(args);
}
