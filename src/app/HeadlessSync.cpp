#include "app/HeadlessSync.h"

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <set>

#include "app/ConsoleUi.h"
#include "config/DeployDefaults.h"
#include "config/IniFile.h"
#include "config/InstallationLock.h"
#include "config/Startup.h"
#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "entities/Units.h"
#include "restore/RestoreContext.h"
#include "run/driver/CatalogueApply.h"
#include "run/driver/ItemCatalogue.h"
#include "run/driver/ProManSincro.h"
#include "run/entity/UniFunDivers.h"
#include "run/log/LogExecucao.h"
#include "run/log/RunSummary.h"
#include "run/mail/EnviaRelatorio.h"

namespace orvane::app {
namespace {

using namespace orvane::run;

const char* const kConfig = "CONFIGURACOES";

std::map<std::string, std::string> odbcDrivers(const config::DeployDefaults& deploy) {
    std::map<std::string, std::string> drivers;
    auto add = [&](const char* kind, const char* key) {
        if (auto name = deploy.get(key))
            drivers[kind] = *name;
    };
    add("mssql", config::deploy::kOdbcDriverMssql);
    add("oracle", config::deploy::kOdbcDriverOracle);
    add("ASA9", config::deploy::kOdbcDriverAsa9);
    return drivers;
}

// The items this run copies, in screen order: the screen's choice ("A": the contracted
// items, "M": the defaults), narrowed to --items when given. Empty with a message on error.
bool chooseItems(const SyncOptions& options, db::TTelDatConexa& dm, const config::IniFile& ini,
                 const std::string& clientCode, const ExecutionLog& log,
                 std::vector<std::string>& chosen, std::ostream& err) {
    ItemSelection selection;
    applyCatalogue(ini, dm, log, clientCode, selection);
    dm.DesconectaDatacenter();
    std::set<std::string> wanted(options.items.begin(), options.items.end());
    for (const std::string& flag : wanted) {
        if (!findItem(flag)) {
            err << "Item desconhecido: " << flag << "\n";
            return false;
        }
        if (selection.state(flag) == BoxState::Unavailable) {
            err << "Item não contratado pelo cliente: " << flag << "\n";
            return false;
        }
    }
    for (const CatalogueItem& item : catalogueItems()) {
        std::string flag(item.flag);
        bool take =
            wanted.empty() ? selection.state(flag) == BoxState::Checked : wanted.count(flag) > 0;
        if (take)
            chosen.push_back(flag);
    }
    return true;
}

std::string variantName(int empresa) {
    switch (empresa) {
        case 2:
            return "IPM";
        case 3:
            return "Betha Sapo";
        case 4:
            return "Pronim";
        case 5:
            return "Elotech";
        case 6:
            return "e-Pública";
        case 8:
            return "Equiplano";
        default:
            return "código " + std::to_string(empresa);
    }
}

// Connects, checks the version and tells what each item would run; writes nothing.
int dryRun(db::TTelDatConexa& dm, const config::IniFile& ini, int empresa,
           const std::vector<std::string>& items, std::ostream& out) {
    int status = kSyncOk;
    auto attempt = [&](const char* what, const std::function<void()>& open) {
        try {
            open();
            out << what << ": conexão efetuada\n";
            return true;
        } catch (const db::DbError& e) {
            out << what << ": falhou: " << e.what() << "\n";
            status = kSyncFailed;
            return false;
        }
    };
    if (attempt("Database Zentro", [&] { dm.conectaZentro(ini); })) {
        try {
            db::Query& q = dm.ZQryZentro01;
            q.close();
            q.setSql("SELECT MAX(cdversao) as cdversao FROM shsincronizacao.tbversaosincronizador");
            q.setParams({});
            q.open();
            std::string central = q.eof() ? "" : q.fieldByName("cdversao");
            q.close();
            std::string installed = ini.read(kConfig, "VERSAO");
            out << "Versão instalada " << installed << ", versão publicada " << central << "\n";
            if (!central.empty() && std::atoi(installed.c_str()) < std::atoi(central.c_str()))
                status = kSyncNewerVersion;
        } catch (const db::DbError& e) {
            out << "Verificação de versão falhou: " << e.what() << "\n";
            status = kSyncFailed;
        }
    }
    attempt("Database Cliente", [&] { dm.conectaDestino(ini); });
    if (empresa == 3)
        attempt("Base de origem (ODBC)", [&] { dm.conectaSapo(ini); });
    else if (empresa != 1)
        attempt("Base de origem", [&] { dm.conectaOrigem(ini); });
    for (const std::string& flag : items) {
        const CatalogueItem* item = findItem(flag);
        const Unit* unit = empresa == 1 ? nullptr : entities::findUnit(std::string(item->unit));
        out << "  " << std::left << std::setw(34) << item->caption << " ";
        if (unit && unit->variantFor(empresa))
            out << item->unit << ", variante " << variantName(empresa) << "\n";
        else
            out << "sem variante para " << variantName(empresa) << ": sucesso sem trabalho\n";
    }
    dm.DesconectaDatacenter();
    return status;
}

void printSummary(const RunReport& report, std::ostream& out) {
    if (report.items.empty())
        return;
    out << "\n"
        << std::left << std::setw(36) << "Item" << std::right << std::setw(9) << "lidos"
        << std::setw(10) << "inseridos" << std::setw(10) << "presentes" << std::setw(8) << "falhas"
        << std::setw(9) << "tempo"
        << "\n";
    for (const ItemReport& item : report.items) {
        out << std::left << std::setw(36) << item.caption << std::right << std::setw(9)
            << item.stats.read << std::setw(10) << item.stats.inserted << std::setw(10)
            << item.stats.present << std::setw(8) << item.stats.failed << std::setw(8) << std::fixed
            << std::setprecision(1) << item.seconds << "s" << (item.ok ? "" : "  FALHOU") << "\n";
    }
}

}  // namespace

int runHeadlessSync(const SyncOptions& options, std::ostream& out, std::ostream& err) {
    config::InstallationLock lock(options.configDir);
    if (!lock.acquired()) {
        err << "Outra sincronização desta instalação já está em andamento.\n";
        return kSyncBusy;
    }
    config::IniFile ini(options.configDir / config::kConfigFileName);
    config::DeployDefaults deploy = config::DeployDefaults::load(options.configDir);
    config::StartupValues startup = config::normaliseConfig(
        ini, deploy, [&](const std::string& message) { err << message << "\n"; });

    // Values pasted into SQL text are checked before anything connects.
    std::string empresaText = ini.read(kConfig, "ID_EMPRESA");
    for (auto problem : {checkSyncYear(ini.read(kConfig, "ANO_SINCRONIZACAO_CONTABIL")),
                         checkStartMonth(ini.read(kConfig, "MES_SINCRONIZACAO_CONTABIL")),
                         checkClientCode(ini.read(kConfig, "CODIGOCLIENTE"))}) {
        if (problem) {
            err << "Configuração inválida: " << *problem << "\n";
            return kSyncUsage;
        }
    }
    static const std::set<std::string> kSystems = {"1", "2", "3", "4", "5", "6", "8"};
    if (!kSystems.count(empresaText)) {
        err << "Configuração inválida: ID_EMPRESA '" << empresaText << "' não é um sistema de "
            << "origem conhecido.\n";
        return kSyncUsage;
    }

    ExecutionLog log(options.configDir / config::kLogFileName);
    db::TTelDatConexa dm;
    dm.setOdbcDrivers(odbcDrivers(deploy));

    std::vector<std::string> items;
    if (!chooseItems(options, dm, ini, startup.clientCode, log, items, err))
        return kSyncUsage;

    if (options.dryRun)
        return dryRun(dm, ini, std::stoi(empresaText), items, out);

    ConsoleUi ui(items, log, stdout);
    RunHooks hooks;
    restore::RestoreContext restoreContext{ini, deploy, dm, log, ui, false, {}, {}};
    hooks.restoreIpm = restore::makeIpmRestore(restoreContext);
    hooks.restorePublica = restore::makePublicaRestore(restoreContext);
    hooks.sendReport = [&] {
        return EnviaRelatorio(ini, deploy, log, std::chrono::system_clock::now());
    };
    RunDriver driver(ini, dm, log, ui, entities::findUnit, hooks);
    driver.setStartupState(startup.clientCode, startup.sourceKind);
    driver.setPipelined(options.pipelined);

    std::string startedAt = localDateTimeText(std::chrono::system_clock::now());
    RunReport report = driver.Run();
    std::string endedAt = localDateTimeText(std::chrono::system_clock::now());
    try {
        writeRunSummary(summaryPathBeside(log.path()), summaryOfRun(report, startedAt, endedAt));
    } catch (const std::exception& e) {
        err << "Não foi possível gravar o resumo da execução: " << e.what() << "\n";
    }
    std::fflush(stdout);
    printSummary(report, out);

    switch (report.outcome) {
        case RunResult::Success:
            out << "\nSincronização concluída com sucesso.\n";
            return kSyncOk;
        case RunResult::NewerVersion:
            err << "A versão " << report.newerVersion
                << " do sincronizador está publicada; atualize com OrvaneUpdate --check.\n";
            return kSyncNewerVersion;
        case RunResult::NothingToDo:
            return kSyncNothingToDo;
        case RunResult::Failed:
            break;
    }
    err << "A sincronização falhou; veja " << log.path().string() << "\n";
    return kSyncFailed;
}

}  // namespace orvane::app
