#pragma once

#include <memory>

#include "app/desktop/Installation.h"
#include "config/IniFile.h"
#include "db/DbError.h"
#include "support/RecordingPrompter.h"

namespace orvane::test {

// An installation whose datacenter cannot be reached (the catalogue fails at once), with boxes
// recorded: enough for every window that needs no server.
struct OfflineInstallation {
    TempFolder dir;
    RecordingPrompter boxes;
    std::unique_ptr<desktop::Installation> inst;
    OfflineInstallation() {
        {
            config::IniFile ini(dir.path / "Config.ini");
            ini.write("CONFIGURACOES", "VERSAO", "352");
            ini.write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "M");
        }
        inst = std::make_unique<desktop::Installation>(dir.path);
        inst->dm.setFactory([](const db::ConnectionParams&) -> std::unique_ptr<db::Backend> {
            throw db::DbError(db::ErrorKind::Connect, "sem servidor nos testes");
        });
    }
};

}  // namespace orvane::test
