#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/InstallationFiles.h"

namespace orvane::config {

class IniFile;

// Section names, spelled exactly (two hold a blank).
inline constexpr const char* kSecConfiguracoes = "CONFIGURACOES";
inline constexpr const char* kSecRestauracao = "RESTAURACAO BKP";
inline constexpr const char* kSecOrigem = "CONEXAO ORIGEM";
inline constexpr const char* kSecDestino = "CONEXAO DESTINO";
inline constexpr const char* kSecEmail = "EMAIL";
inline constexpr const char* kSecAtualizacao = "ATUALIZACAO";
// Obsolete; start-up removes it.
inline constexpr const char* kSecSincronizar = "SINCRONIZAR";

// The six source database kinds, as stored in BANCO.
const std::vector<std::string>& databaseKinds();

// Error message (Portuguese) when the value is refused, std::nullopt when accepted.
using Validator = std::function<std::optional<std::string>(const std::string& value)>;

struct SettingKey {
    std::string section;
    std::string key;
    bool enciphered = false;  // stored through CifraConfig
    bool secret = false;      // a password: never shown unless asked for
    Validator validate;       // what the settings screen would refuse; empty accepts anything
};

// Every key of every section of Config.ini, in file order.
const std::vector<SettingKey>& settingKeys();

// The entry of a section/key, names compared case-insensitively; nullptr when unknown.
const SettingKey* findSettingKey(const std::string& section, const std::string& key);
bool isKnownSection(const std::string& section);

// The key's own validator plus the rules every value follows (one line, Windows-1252).
std::optional<std::string> validateSetting(const SettingKey& key, const std::string& value);

// The keys a run reads from CONFIGURACOES (client code, year, month, source system, how items
// are chosen), checked by the same table as --set before a run touches anything: the first
// refusal, or std::nullopt.
std::optional<std::string> checkRunSettings(const IniFile& config);

}  // namespace orvane::config
