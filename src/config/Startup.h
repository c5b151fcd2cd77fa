#pragma once

#include <functional>
#include <string>

#include "config/DeployDefaults.h"
#include "config/IniFile.h"

namespace orvane::config {

// The installed program's version as kept in VERSAO (352 stands for 3.5.2).
inline constexpr int kProgramVersion = ORVANE_VERSION_NUMBER;

// The two values kept in memory from start to end of the program.
struct StartupValues {
    std::string clientCode;  // CODIGOCLIENTE, as text
    std::string sourceKind;  // deciphered BANCO of CONEXAO ORIGEM
};

using LogSink = std::function<void(const std::string& message)>;

// Brings Config.ini up to date at each start: reads the client code and the source kind,
// raises VERSAO to this program's version (an absent or non-numeric VERSAO counts as 0),
// removes the obsolete SINCRONIZAR section, fills the empty defaults of CONFIGURACOES, and
// rewrites the e-mail account and the datacenter password from the deployment defaults.
// A deployment value that is missing leaves its key as it was and is reported through the
// log by key name only.
StartupValues normaliseConfig(IniFile& config, const DeployDefaults& deploy, const LogSink& log);

// The datacenter password as OrvaneV2 connects with it: the deployment's DATACENTER_PASSWORD
// (start-up copies it into CONEXAO DESTINO/SENHA), or, without one, that key's deciphered
// value. A program that reads Config.ini without the start-up (the updater) asks here.
std::string datacenterPassword(const IniFile& config, const DeployDefaults& deploy);

}  // namespace orvane::config
