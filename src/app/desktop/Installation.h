#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "config/DeployDefaults.h"
#include "config/IniFile.h"
#include "config/SettingsKeys.h"
#include "db/ProDatConexa.h"
#include "run/log/LogExecucao.h"

namespace orvane::desktop {

// What every window of the desktop shares for the life of the program: the configuration
// folder, Config.ini, the deployment defaults, the connections and the execution log, and the
// two values kept in memory since start.
struct Installation {
    explicit Installation(const std::filesystem::path& folder)
        : configDir(folder),
          ini(folder / config::kConfigFileName),
          deploy(config::DeployDefaults::load(folder)),
          log(folder / config::kLogFileName) {
        namespace d = config::deploy;
        for (auto [kind, key] :
             {std::pair{"mssql", d::kOdbcDriverMssql}, std::pair{"oracle", d::kOdbcDriverOracle},
              std::pair{"ASA9", d::kOdbcDriverAsa9}})
            if (auto driver = deploy.get(key))
                odbcDrivers[kind] = *driver;
        dm.setOdbcDrivers(odbcDrivers);
    }

    std::filesystem::path configDir;
    config::IniFile ini;
    config::DeployDefaults deploy;
    db::TTelDatConexa dm;
    run::ExecutionLog log;
    std::string clientCode;  // CODIGOCLIENTE, replaced when the settings are saved
    std::string sourceKind;  // deciphered BANCO of CONEXAO ORIGEM, read once at start
    // ODBC driver names of the kinds reached through ODBC, from the deployment defaults.
    std::map<std::string, std::string> odbcDrivers;
};

}  // namespace orvane::desktop
