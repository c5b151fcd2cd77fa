// OrvaneV2 as a process: configuration folders it cannot use, a folder given relative to the
// working directory, an --items that names nothing, and the terminal's summary table.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/TerminalColumns.h"
#include "config/QuitProtocol.h"
#include "support/ProgramRun.h"
#include "support/SyncFixture.h"

namespace fs = std::filesystem;
using orvane::test::SyncFixture;

namespace {

using Result = orvane::test::ProgramResult;
using orvane::test::waitFor;

// Binary mode keeps "\r\n" as it is in the file, so contents can be compared byte for byte. A file
// that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Scratch = orvane::test::ScratchFolder;

// Starts the built OrvaneV2 in `cwd`; its output goes to files in `outputs`. With `desktop` it
// gets a display (the offscreen platform), otherwise none.
pid_t start(std::vector<std::string> args, const fs::path& cwd, const fs::path& outputs,
            bool desktop = false) {
    // The program's path goes first, as argv[0]. The vector is a copy, so the caller's list is
    // unchanged.
    args.insert(args.begin(), ORVANE_V2_BINARY);
    return orvane::test::startProgram(args, outputs, {cwd, "", desktop});
}

// Needs the same `outputs` folder that start() was given, since the program's output is read from
// there.
Result finish(pid_t pid, const fs::path& outputs) {
    return orvane::test::finishProgram(pid, outputs);
}

// Starts without a display and waits for the end. The scratch folder lives until finish() has read
// the output.
Result run(const std::vector<std::string>& args, const fs::path& cwd = fs::current_path()) {
    Scratch outputs;
    return finish(start(args, cwd, outputs.dir), outputs.dir);
}

// The count as text with its line break, "0\n" when no synchronization has written units.
std::string unitsIn(SyncFixture& fx) {
    return fx.client->query("SELECT count(*) FROM shcontabil.tbunidadegestora");
}

}  // namespace

// Cases that hold for root too (the tests run as root, which permissions do not stop).
TEST(OrvaneV2Program, AConfigurationFolderItCannotUseExitsWithItsCauseAndWritesNothing) {
    // Static, so the lambdas below can use it without a capture.
    static const std::string kConfig = "[CONFIGURACOES]\r\nCODIGOCLIENTE=1\r\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> make;
        std::string named;  // besides the folder, the message says this
    };
    // The first three put a folder where the program needs a file, which fails for any user, root
    // included. The last two spoil the configuration folder itself.
    const std::vector<Case> cases = {
        {"Config.ini is a folder",
         [](const fs::path& d) { fs::create_directories(d / "Config.ini"); }, "Config.ini: "},
        {"Config.ini.lock is a folder",
         [](const fs::path& d) {
             // This also creates the configuration folder, so it must come before the ofstream,
             // which creates no folders.
             fs::create_directories(d / "Config.ini.lock");
             std::ofstream(d / "Config.ini", std::ios::binary) << kConfig;
         },
         "Config.ini.lock: "},
        {"Orvane.lock is a folder",
         [](const fs::path& d) {
             fs::create_directories(d / "Orvane.lock");
             std::ofstream(d / "Config.ini", std::ios::binary) << kConfig;
         },
         "Orvane.lock: "},
        {"the folder is missing", [](const fs::path&) {}, "não existe"},
        {"the folder is a file",
         [](const fs::path& d) { std::ofstream(d, std::ios::binary) << kConfig; },
         "não é uma pasta"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        // Only a path so far: each case decides whether it becomes a folder, a file or nothing.
        const fs::path folder = scratch.dir / "config";
        c.make(folder);
        Result r = run({"--config-dir", folder.string(), "--sync"});
        EXPECT_EQ(r.code, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(folder.string()), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.what << ": " << r.err;
        // A lock file that cannot be opened must not be reported as a lock held by another run.
        EXPECT_EQ(r.err.find("Outra sincronização"), std::string::npos) << c.what << ": " << r.err;
        // The C++ runtime prints this text when an exception is not caught; the exit has to be an
        // orderly one.
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(folder / "LogExecucao.log")) << c.what;
        // Skips the cases where Config.ini is itself a folder or does not exist.
        if (fs::is_regular_file(folder / "Config.ini")) {
            EXPECT_EQ(slurp(folder / "Config.ini"), kConfig) << c.what;
        }
    }
}

TEST(OrvaneV2Program, AnItemsListThatNamesNoItemIsAUsageError) {
    SyncFixture fx;
    for (const char* list : {",,,", ","}) {
        Result r = run({"--config-dir", fx.dir.string(), "--sync", "--items", list});
        EXPECT_EQ(r.code, 2) << list << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("--items"), std::string::npos) << r.err;
    }
    // Checked after both lists, so neither run may have written. It has to stay before the run
    // below, which does write units.
    EXPECT_EQ(unitsIn(fx), "0\n");
    EXPECT_FALSE(fs::exists(fx.logPath())) << "nothing may run";

    Result some = run({"--config-dir", fx.dir.string(), "--sync", "--items", ",flunidadegestora,"});
    EXPECT_EQ(some.code, 0) << "empty places around a flag are only separators: " << some.err;
    EXPECT_EQ(unitsIn(fx), "6\n");
}

// Two installations each started as "--config-dir ." from their own folder: each quit socket is
// in its folder, where the updater looks for it, and neither takes the other for itself.
TEST(OrvaneV2Program, ARelativeConfigurationFolderKeepsTheQuitSocketInIt) {
    Scratch a, b, outA, outB;
    // Up once its socket answers: the file exists a moment before the program listens on it.
    const auto socketIn = [](const fs::path& folder) {
        // The && holds the ping back until the socket file exists; the wait gives up after 30
        // seconds.
        return waitFor(
            [&] {
                return fs::exists(folder / "Orvane.sock") &&
                       orvane::config::sendQuitProtocolRequest(folder, "ping").answered;
            },
            std::chrono::seconds(30));
    };
    // Both get the same argument, so only the working directory tells them apart. The second
    // starts once the first has answered or its wait has run out, when a mix-up between the two
    // would show.
    pid_t pidA = start({"--config-dir", "."}, a.dir, outA.dir, true);
    const bool upA = socketIn(a.dir);
    pid_t pidB = start({"--config-dir", "."}, b.dir, outB.dir, true);
    const bool upB = socketIn(b.dir);
    // The first is asked again now that the second is up, to see that its socket is still its own.
    orvane::config::QuitReply pingA = orvane::config::sendQuitProtocolRequest(a.dir, "ping");
    orvane::config::QuitReply pingB = orvane::config::sendQuitProtocolRequest(b.dir, "ping");
    // Both are killed before any check, so a failed expectation leaves no process running and
    // finish() has an end to wait for.
    for (pid_t pid : {pidA, pidB})
        ::kill(pid, SIGKILL);
    Result endA = finish(pidA, outA.dir);
    Result endB = finish(pidB, outB.dir);

    EXPECT_TRUE(upA) << "no socket in the first folder: " << endA.err;
    EXPECT_TRUE(upB) << "no socket in the second folder: " << endB.err;
    EXPECT_EQ(pingA.answer, "pong") << pingA.error;
    // A "pong" could come from the wrong process; the peer's pid ties each socket to the program
    // started in that folder.
    EXPECT_EQ(pingA.peerPid, pidA);
    EXPECT_EQ(pingB.answer, "pong") << pingB.error;
    EXPECT_EQ(pingB.peerPid, pidB);
}

TEST(OrvaneV2Program, TheSummaryTableLinesUpCaptionsWithAccents) {
    SyncFixture fx;
    Result r = run({"--config-dir", fx.dir.string(), "--sync", "--items",
                    "flunidadegestora,florgao,flfuncao"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The + 1 steps over the line break, so the first getline reads the header that starts with
    // "Item ".
    std::istringstream lines(r.out.substr(r.out.find("\nItem ") + 1));
    std::string header, line;
    std::getline(lines, header);
    int rows = 0;
    while (std::getline(lines, line) && !line.empty()) {
        ++rows;
        // Widths are compared in columns, not bytes: "Órgãos Orçamentários" takes 20 columns but
        // 24 bytes in UTF-8, so padding by bytes would shift its row.
        EXPECT_EQ(orvane::app::displayWidth(line), orvane::app::displayWidth(header))
            << "\n"
            << header << "\n"
            << line;
    }
    // One row per item asked for. Without this, a table with no rows would pass the loop
    // unchecked.
    EXPECT_EQ(rows, 3) << r.out;
    EXPECT_NE(r.out.find("Órgãos Orçamentários"), std::string::npos) << r.out;
}
