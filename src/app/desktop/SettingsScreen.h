#pragma once

#include <QWidget>
#include <functional>

#include "app/desktop/SettingsModel.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

namespace orvane::desktop {

struct Installation;

// TTelManConfig: every user-facing key of Config.ini on four tabs, the connection tests, the
// client lookup and the SQL console on the source database.
class SettingsScreen : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsScreen(Installation& inst, QWidget* parent = nullptr);

    // Tells whether a run is active: tests, the console and saving wait for its end.
    void setRunActive(std::function<bool()> runActive) { runActive_ = std::move(runActive); }

    // Every field again from Config.ini, the field rules applied, the first tab shown.
    void fill();
    SettingsValues values() const;
    void setValues(const SettingsValues& values);

    void save();            // "Gravar Alterações"
    void testSource();      // "Testar Conexão" of the source group
    void testDatacenter();  // "Testar Conexão" of the datacenter group
    // The datacenter's host, port, password and user from Deploy.ini, shown, not written.
    void restoreDefaults();
    void lookupClient();
    void runConsole();  // Ctrl+E in the editor
    // The console's grid no longer shows a result (the run reuses the slots).
    void detachConsole();

    // Field rule triggers, as the combo boxes call them.
    void sourceSystemChanged();
    void situationChanged();
    void updateFieldStates();

    QTabWidget* tabs() const { return tabs_; }
    QComboBox* empresa() const { return empresa_; }
    QGroupBox* restoreGroup() const { return restoreGroup_; }
    QPlainTextEdit* editor() const { return editor_; }
    QTableWidget* consoleGrid() const { return grid_; }

    // A field by its key name, for tests ("ANO_SINCRONIZACAO_CONTABIL", "HOST", ...).
    QWidget* field(const QString& key) const;

  signals:
    // The client code in memory changed with a save.
    void saved();

  private:
    bool refuseDuringRun();
    QString datacenterUser() const;  // DATACENTER_USER of Deploy.ini, or its default
    QWidget* buildGeneralTab();
    QWidget* buildConnectionsTab();
    QWidget* buildScheduleTab();
    QWidget* buildConsoleTab();
    void chooseFolder();
    void choosePgRestore();

    Installation& inst_;
    std::function<bool()> runActive_ = [] { return false; };
    bool filling_ = false;
    QTabWidget* tabs_;
    // Config. Gerais
    QLineEdit *codigo_, *nome_, *uf_, *ano_;
    QComboBox *empresa_, *mes_, *preFiltro_, *itens_;
    QComboBox* enviaEmail_;
    QLineEdit *smtp_, *smtpPorta_, *email_, *emailSenha_, *destinatarios_;
    QGroupBox* restoreGroup_;
    QComboBox *situacao_, *tipoArquivo_, *exibicao_, *aguarda_;
    QLineEdit *pgRestore_, *enderecoBkp_;
    QPushButton *pgRestoreButton_, *folderButton_;
    // Conexões de Dados
    QComboBox* banco_;
    QLineEdit *alias_, *host_, *porta_, *database_, *usuario_, *senha_;
    QLineEdit *destinoBanco_, *destinoHost_, *destinoPorta_, *databaseCliente_, *databaseZentro_,
        *destinoUsuario_, *destinoSenha_;
    // Agendamento
    QComboBox *status_, *periodicidade_;
    QTimeEdit* hora_;
    QLineEdit* dataUltima_;
    // Console Sql
    QPlainTextEdit* editor_;
    QTableWidget* grid_;
};

}  // namespace orvane::desktop
