#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "config/InstallationFiles.h"

namespace orvane::config {

// How the updater asks a running main program to quit: a Unix domain socket in the
// configuration folder, reachable by its owner only. The client sends one request line and
// reads one answer line:
//   "quit" -> "ok"   (the program quits now)
//             "busy" (a run is active; the program quits when the run ends)
//   "cancel" -> "ok" (a quit still pending for the end of a run is withdrawn; the updater
//                     sends it when it gives up waiting, so the program is not left to vanish)
//   "ping" -> "pong" (the program is up; nothing else happens)
// A QLocalServer listening on quitSocketPath() speaks the same protocol.
inline constexpr const char* kQuitRequest = "quit";
inline constexpr const char* kCancelRequest = "cancel";
inline constexpr const char* kPingRequest = "ping";
inline constexpr const char* kAnswerOk = "ok";
inline constexpr const char* kAnswerBusy = "busy";
inline constexpr const char* kAnswerPong = "pong";

std::filesystem::path quitSocketPath(const std::filesystem::path& configDir);

// What the main program does on a request, besides answering.
enum class QuitAction {
    None,          // ping, or an unknown request
    QuitNow,       // quit while no run is active
    QuitAfterRun,  // quit while a run is active: remember it, quit when the run ends
    CancelQuit,    // forget a remembered quit
};
// The main program's answer to a request line (empty for an unknown request) and its action.
std::string quitProtocolAnswer(const std::string& request, bool runActive, QuitAction& action);

// Server side. Binds the socket (mode 0600) and listens, non-blocking; a stale socket left by a
// dead program is replaced. Returns the descriptor, or -1 with errno set (EADDRINUSE when
// another live program answers there, ENAMETOOLONG when the path does not fit).
int openQuitListener(const std::filesystem::path& configDir);
// Accepts one pending connection, reads its request line, writes the answer that `answer`
// gives (nothing when empty) and closes it. Returns the request, or empty when no connection
// was pending. Peers of another user are refused.
std::string serveQuitConnection(int listenFd,
                                const std::function<std::string(const std::string&)>& answer);
// Closes the listener and removes its socket file.
void closeQuitListener(int listenFd, const std::filesystem::path& configDir);

// Client side.
struct QuitReply {
    bool answered = false;  // a program listened and answered
    std::string answer;     // "ok", "busy", "pong", ...
    pid_t peerPid = -1;     // the answering process, from the socket's peer credentials
    uid_t peerUid = static_cast<uid_t>(-1);
    std::string error;  // why nothing answered (no socket, refused, timed out)
};
QuitReply sendQuitProtocolRequest(const std::filesystem::path& configDir,
                                  const std::string& request,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace orvane::config
