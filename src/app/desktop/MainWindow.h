#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "app/desktop/Scheduler.h"
#include "db/StopRequest.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace orvane::desktop {

struct Installation;
class AccessDialog;
class ExtractionWindow;
class LogViewer;
class QuitListener;
class SettingsScreen;
class SyncScreen;
class TrayIcon;
class WaitWindow;

// TTelTelPrinci: the menu column, the centre panel with one of the three screens, the status
// line with the version, the tray icon and the one-second scheduler.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(Installation& inst, QWidget* parent = nullptr);
    ~MainWindow() override;

    // When first shown: Config.ini brought up to date, the version label, the synchronization
    // screen.
    void startup();

    void showSync();      // "&Sincronização"
    void showLog();       // "&Log de Execução"
    void showSettings();  // "&Configurações", behind the access code
    void startUpdater();  // "&Verificar Atualizações"
    void minimizeToTray();
    void requestQuit();  // "&Encerrar", button or tray
    void restoreFromTray();

    // The start button (attended) or the scheduler (unattended). Returns when the run has ended.
    void startRun(bool attended);
    bool runActive() const { return runActive_; }

    // One tick of the scheduler; the timer calls it every second with the clock's time.
    void tick();
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Listens for the updater's quit request; false when another instance listens already.
    bool listenForQuit();

    void setControlsEnabled(bool enabled);
    void setTrayAnimation(bool on);
    // Ends the program (QCoreApplication::quit), or, when a run is active, at its end.
    void quitWhenIdle();
    // The same, stopping a run that is active first (its item is rolled back).
    void stopRunAndQuit(db::StopCause cause);
    void endProgram();

    Installation& installation() { return inst_; }
    SyncScreen* syncScreen();
    LogViewer* logViewer();
    SettingsScreen* settingsScreen();
    WaitWindow* waitWindow() const { return wait_; }
    ExtractionWindow* extractionWindow() const { return extraction_; }
    AccessDialog* accessDialog() const { return access_; }
    TrayIcon* tray() const { return tray_; }
    QWidget* currentScreen() const;
    QLabel* versionLabel() const { return version_; }
    QPushButton* menuButton(const QString& text) const;
    bool quitPending() const { return quitAfterRun_; }

  signals:
    void runFinished();
    // The program is about to end (just before QCoreApplication::quit).
    void ending();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showScreen(QWidget* screen);

    Installation& inst_;
    QWidget* menu_;
    QStackedWidget* centre_;
    QLabel* version_;
    QLabel* notice_;
    SyncScreen* sync_ = nullptr;
    LogViewer* log_ = nullptr;
    SettingsScreen* settings_ = nullptr;
    AccessDialog* access_;
    WaitWindow* wait_;
    ExtractionWindow* extraction_;
    TrayIcon* tray_;
    QuitListener* quit_ = nullptr;
    QTimer* timer_;
    Scheduler scheduler_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    bool runActive_ = false;
    bool quitAfterRun_ = false;
    bool ending_ = false;  // endProgram() was called: closing ends instead of hiding
};

}  // namespace orvane::desktop
