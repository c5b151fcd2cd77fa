#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

// A built program run as a child process, its output captured in files.
struct ProgramResult {
    int code = -1;  // -1 when the program died of a signal
    std::string out, err;
};

struct ProgramOptions {
    std::filesystem::path cwd;  // empty: the test's own working directory
    std::string input;          // its standard input
    bool display = false;       // the offscreen platform on display :99; otherwise no display
};

// Starts `argv` (argv[0] the program's path); standard output and error go to files in
// `outputs`, which must exist and outlive the process.
pid_t startProgram(std::vector<std::string> argv, const std::filesystem::path& outputs,
                   const ProgramOptions& options = {});
// Waits for a started program and reads what it wrote.
ProgramResult finishProgram(pid_t pid, const std::filesystem::path& outputs);
// Whether a started program has ended, without collecting it (finishProgram still can).
bool programEnded(pid_t pid);

// A folder of the test's own under the temporary folder, removed with everything in it.
struct ScratchFolder {
    std::filesystem::path dir;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Polls `done` until it holds or `bound` has passed; false when it never held.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds bound);

}  // namespace orvane::test
