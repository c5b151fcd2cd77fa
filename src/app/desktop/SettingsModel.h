#pragma once

#include <QString>
#include <QStringList>

#include "config/DeployDefaults.h"

namespace orvane::config {
class IniFile;
}

namespace orvane::desktop {

// Everything the settings screen edits, as stored values (codes, not shown texts), in plain
// text: enciphered keys are deciphered on load and enciphered on save.
struct SettingsValues {
    // Config. Gerais
    QString codigoCliente, nomeCliente, estado;
    QString idEmpresa, ano, mes, preFiltro, itemSincronizacao;
    QString enviaEmail, smtp, smtpPorta, email, emailSenha, destinatarios;
    QString situacao, tipoArquivo, pgRestore, enderecoBkp, exibicao, aguardaProcesso;
    // Conexões de Dados
    QString banco, host, porta, database, usuario, senha, aliasSapo;
    QString destinoBanco, destinoHost, destinoPorta, databaseCliente, databaseZentro,
        destinoUsuario, destinoSenha;
    // Agendamento
    QString statusAgendamento, periodicidade, hora, dataUltima;
};

// The fixed values of the datacenter group: shown, saved, never edited. The user is the
// installation's (DATACENTER_USER of Deploy.ini); this is its default.
inline constexpr const char* kDestinoBanco = "postgresql";
inline constexpr const char* kDatabaseZentro = "dbzentro";
inline constexpr const char* kDestinoUsuario = config::deploy::kDefaultDatacenterUser;
inline constexpr const char* kDefaultDestinoPorta = "5432";

// The stored values. The datacenter user is the stored one, read-only on the screen, so a save
// writes back what was there; `datacenterUser` only fills it where none is stored yet.
SettingsValues loadSettings(const config::IniFile& ini,
                            const QString& datacenterUser = kDestinoUsuario);

// The source system has a backup restore (IPM web and e-Pública).
bool hasRestore(const QString& idEmpresa);

// Field rules applied to the values when the source system changes: without a restore the
// situation becomes "I"; for Betha Sapo the host, database, user and password are emptied and
// the port set to 0, otherwise the six source values are read again from CONEXAO ORIGEM.
void applySourceSystemRule(SettingsValues& values, const config::IniFile& ini);
// When the restore is not active, the display choice goes back to its first entry.
void applySituationRule(SettingsValues& values);

// What the field rules show and enable, derived from the values.
struct FieldStates {
    bool restoreGroupVisible = false;
    bool databaseKindVisible = true;  // false: the ODBC data source name instead
    bool sourceFieldsEnabled = true;  // host, port, database, user, password
    bool folderEnabled = false;
    bool pgRestoreEnabled = false;
    bool exibicaoEnabled = false;
    bool emailFieldsEnabled = false;
};
FieldStates fieldStates(const SettingsValues& values);

// The checks of "Gravar Alterações", in order; empty when the values may be saved.
QStringList saveProblems(const SettingsValues& values);
// The warning that lists them: "Atenção:\r\r" and each message followed by CR LF.
QString problemsWarning(const QStringList& problems);

// Writes every key of the screen; the connection and e-mail sections enciphered. Checks first
// that every value can stand in the file, so a refused value leaves the file untouched; then
// throws std::invalid_argument naming the field.
void saveSettings(config::IniFile& ini, const SettingsValues& values);

}  // namespace orvane::desktop
