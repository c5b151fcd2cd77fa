#pragma once

#include <string>

namespace orvane::db {

// Who asked a run to stop. Kept as a plain number so a signal handler can store it.
enum class StopCause : int {
    None = 0,
    TerminateSignal,  // SIGTERM
    InterruptSignal,  // SIGINT (Ctrl+C)
    DesktopQuit,      // the window's or the tray's "Encerrar"
    UpdaterQuit,      // the updater asked the program to quit
};

// One stop path for the whole process: a request sets a flag that the run driver, the row
// writers and the fetch loops check, and cancels the statements in flight on every connection
// that registered a cancel (PostgreSQL's cancel request is safe from a signal handler). The
// first cause is kept; later requests only repeat the cancels.
//
// Async-signal-safe.
void requestStop(StopCause cause) noexcept;
bool stopRequested() noexcept;
StopCause stopCause() noexcept;
// A new run starts with no request pending.
void clearStop() noexcept;

// By what, as the log says it: "pelo sinal SIGTERM", "pelo pedido de encerramento da aplicação".
std::string stopCauseText(StopCause cause);
// The message that ends the statement or item a stop interrupted.
std::string stoppedMessage();
// The run's own line: the run was stopped, and by what.
std::string runStoppedLine();
// Throws DbError(Connect) with stoppedMessage() when a stop was requested: the statement or
// item ends as on a lost connection, and what it wrote is rolled back.
void throwIfStopped();

// Registers a cancel for the statement in flight on one connection while the object lives.
// `cancel` runs inside requestStop, possibly in a signal handler: it may only do what is
// async-signal-safe. A process holds at most a few connections; registering more than the
// slots hold leaves the extra ones without a cancel (their loops still check the flag).
class StopCancel {
  public:
    using Fn = void (*)(void* context) noexcept;
    StopCancel(Fn cancel, void* context) noexcept;
    ~StopCancel();
    StopCancel(const StopCancel&) = delete;
    StopCancel& operator=(const StopCancel&) = delete;

  private:
    int slot_ = -1;
};

}  // namespace orvane::db
