#pragma once

#include <QTimer>
#include <QWidget>

#include "updater/Updater.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace orvane::updater {

// The updater's window: title, text, gauge and a one-panel status bar. A hidden "&Verificar"
// button carries the work; a one-second timer presses it once; the window closes
// kFinalStatusMs after the work has ended, with its last status on screen.
inline constexpr int kFinalStatusMs = 2000;

class TTelTelUpdate : public QWidget, private UpdaterUi {
    Q_OBJECT
  public:
    explicit TTelTelUpdate(UpdaterOptions options, QWidget* parent = nullptr);

    int exitCode() const { return exitCode_; }
    QString statusText() const;

  private slots:
    void BtnVerificarClick();

  private:
    void status(const std::string& text) override;
    void progress(long long done, long long total) override;
    void connectionFailed(const std::string& boxText, const std::string& detail) override;
    void failed(const std::string& message) override;
    void processEvents() override;

    UpdaterOptions options_;
    QLabel* LabTitulo_;
    QLabel* LabTexto_;
    QProgressBar* gauge_;
    QStatusBar* statusBar_;
    QLabel* statusPanel_;
    QPushButton* BtnVerificar_;
    QTimer* timer_;
    int exitCode_ = 0;
};

}  // namespace orvane::updater
