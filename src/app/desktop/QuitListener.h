#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

class QLocalServer;

namespace orvane::desktop {

// The local socket on which the updater asks the running desktop to quit (the protocol of
// config/QuitProtocol.h: "quit" -> "ok" or "busy", "cancel", "ping"). Only this user can
// connect. A second start of the desktop asks here, with "show" -> "ok", that the running one
// shows its window.
inline constexpr const char* kShowRequest = "show";

// The socket of an installation: Orvane.sock in its configuration folder.
QString quitServerName(const std::filesystem::path& configDir);

// Asks the desktop listening on `name` to show its window; true when it answered "ok".
bool showRunningProgram(const QString& name);

class QuitListener : public QObject {
    Q_OBJECT
  public:
    // `busy` tells whether a run is active.
    QuitListener(QString name, std::function<bool()> busy, QObject* parent = nullptr);

    // Starts listening, replacing a socket file left by a program that died. False (with the
    // reason in errorString) when another instance already listens.
    bool listen();
    QString errorString() const;
    QString name() const { return name_; }

  signals:
    // Answered "ok": the program should end now.
    void quitNow();
    // Answered "busy": the program should end when the run has ended.
    void quitAfterRun();
    // The updater gave up waiting: a quit remembered for the end of the run is withdrawn.
    void quitCancelled();
    // Another start of the desktop for this installation: the window should come up.
    void showRequested();

  private:
    void serve();

    QString name_;
    std::function<bool()> busy_;
    QLocalServer* server_;
};

}  // namespace orvane::desktop
