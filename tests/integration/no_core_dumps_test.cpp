// Both programs hold deciphered passwords, so a started OrvaneV2 and a started OrvaneUpdate
// must be non-dumpable and without a core size. The kernel shows a non-dumpable process's
// /proc entries as root's, so the programs run here under another user than the test's (the
// test's own when it is not root) and are looked at while they wait: OrvaneV2 for a line on
// its standard input, OrvaneUpdate for the central database, here a socket that never answers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/Cipher.h"
#include "config/IniFile.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The user a started program runs under: another than root's, whose /proc entries tell
// whether it is dumpable.
uid_t programUser() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

// Starts the program with a pipe as its standard input (held open by the test) and its
// output thrown away.
pid_t start(const std::vector<std::string>& args, int& stdinWrite) {
    int in[2];
    if (::pipe(in) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    stdinWrite = in[1];
    return pid;
}

// Polls, for at most a minute, until `ready` holds or the process has ended.
bool waitUntil(pid_t pid, const std::function<bool()>& ready) {
    for (int i = 0; i < 1200; ++i) {
        if (ready())
            return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Looked {
    uid_t owner = 0;       // of /proc/<pid>/status
    std::string coreLine;  // "Max core file size" of /proc/<pid>/limits
};

Looked look(pid_t pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    Looked l;
    struct stat st {};
    if (::stat((proc / "status").c_str(), &st) == 0)
        l.owner = st.st_uid;
    std::istringstream limits(readAll(proc / "limits"));
    for (std::string line; std::getline(limits, line);)
        if (line.starts_with("Max core file size")) {
            std::istringstream words(line.substr(18));
            std::string soft, hard;
            words >> soft >> hard;
            l.coreLine = soft + " " + hard;
        }
    return l;
}

void stop(pid_t pid, int stdinWrite) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(stdinWrite);
}

// A folder the program's user may write in (the lock files).
fs::path sharedFolder() {
    fs::path dir = fs::temp_directory_path() / ("orvane-dumps-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);
    return dir;
}

}  // namespace

TEST(NoCoreDumps, BothProgramsAreNonDumpableAndWithoutCoreSizeWhileTheyRun) {
    const fs::path dir = sharedFolder();
    // A listener that takes the updater's connection and never answers it.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    {
        orvane::config::IniFile ini(dir / "Config.ini");
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"HOST", "127.0.0.1"},
                 {"PORTA", std::to_string(ntohs(address.sin_port))},
                 {"USUARIO", "orvane"},
                 {"SENHA", "segredo"},
                 {"DATABASEZENTRO", "central"}})
            ini.write("CONEXAO DESTINO", key, orvane::config::CifraConfig(value));
        ini.write("CONFIGURACOES", "VERSAO", "352");
    }
    for (const auto& entry : fs::directory_iterator(dir))
        fs::permissions(entry.path(), fs::perms::all);

    int accepted = -1;
    struct Program {
        const char* what;
        std::vector<std::string> args;
        std::function<bool(pid_t)> waiting;  // it has started and now waits
    };
    const std::vector<Program> programs = {
        {"OrvaneV2",
         {ORVANE_V2_BINARY, "--config-dir", dir.string(), "--hash-access-code"},
         [](pid_t pid) {
             return readAll("/proc/" + std::to_string(pid) + "/wchan").find("pipe_read") !=
                    std::string::npos;
         }},
        {"OrvaneUpdate",
         {ORVANE_UPDATE_BINARY, "--config-dir", dir.string(), "--check"},
         [&](pid_t) {
             pollfd p{listener, POLLIN, 0};
             if (::poll(&p, 1, 0) != 1)
                 return false;
             accepted = ::accept(listener, nullptr, nullptr);
             return accepted >= 0;
         }},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.what);
        int stdinWrite = -1;
        const pid_t pid = start(p.args, stdinWrite);
        ASSERT_GT(pid, 0);
        const bool waiting = waitUntil(pid, [&] { return p.waiting(pid); });
        const Looked seen = look(pid);
        stop(pid, stdinWrite);
        ASSERT_TRUE(waiting) << "the program ended or never reached its wait";
        EXPECT_EQ(seen.owner, 0u) << "a dumpable process shows its /proc entries as its user's ("
                                  << programUser() << ")";
        EXPECT_EQ(seen.coreLine, "0 0") << "core file size, soft and hard";
    }
    if (accepted >= 0)
        ::close(accepted);
    ::close(listener);
    fs::remove_all(dir);
}
