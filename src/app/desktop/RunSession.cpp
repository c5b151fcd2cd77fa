#include "app/desktop/RunSession.h"

#include <chrono>
#include <exception>

#include "app/desktop/Installation.h"
#include "config/InstallationLock.h"
#include "entities/Units.h"
#include "restore/RestoreContext.h"
#include "run/RunUi.h"
#include "run/driver/ProManSincro.h"
#include "run/log/LogExecucao.h"
#include "run/mail/EnviaRelatorio.h"

namespace orvane::desktop {

void runSync(Installation& inst, run::RunUi& ui) {
    config::InstallationLock lock(inst.configDir);
    if (!lock.acquired()) {
        // Busy only when another process holds the lock; a lock file that cannot be opened
        // is the folder's problem, told with its cause.
        const std::string text =
            lock.busy()
                ? "Outra sincronização desta instalação está em andamento. Aguarde o seu término."
                : lock.error();
        inst.log.GravaLog(text);
        ui.warning(text);
        return;
    }
    run::RunHooks hooks;
    hooks.sendReport = [&inst] {
        return run::EnviaRelatorio(inst.ini, inst.deploy, inst.log,
                                   std::chrono::system_clock::now());
    };
    // The restore's confirmation after an external program waits for the operator only in an
    // attended run; the box of the surroundings does that.
    restore::RestoreContext restoreContext{
        inst.ini, inst.deploy,   inst.dm, inst.log,
        ui,       ui.attended(), {},      [&ui](const std::string& text) { ui.information(text); }};
    hooks.restoreIpm = restore::makeIpmRestore(restoreContext);
    hooks.restorePublica = restore::makePublicaRestore(restoreContext);
    run::RunDriver driver(inst.ini, inst.dm, inst.log, ui, entities::findUnit, hooks);
    driver.setStartupState(inst.clientCode, inst.sourceKind);

    const std::string startedAt = run::localDateTimeText(std::chrono::system_clock::now());
    run::RunReport report;
    try {
        report = driver.Run();
    } catch (const std::exception& e) {
        // What a variant did not catch: logged, and the screen as a finished run leaves it.
        inst.log.GravaLog("Erro na sincronização. " + std::string(e.what()));
        ui.FechaAguarde();
        inst.dm.DesconectaDatacenter();
        ui.setPartialGauge(0, 0, 0);
        ui.setTotalGauge(0, 0);
        ui.setControlsEnabled(true);
        ui.setTrayAnimation(false);
        ui.warning(
            "Não foi possível efetuar a sincronização dos dados, verifique o Log de Execução "
            "para maior detalhes.");
        ui.redisplay();
        report.outcome = run::RunResult::Failed;
    }
    try {
        run::writeRunSummary(
            run::summaryPathBeside(inst.log.path()),
            run::summaryOfRun(report, startedAt,
                              run::localDateTimeText(std::chrono::system_clock::now())));
    } catch (const std::exception& e) {
        inst.log.GravaLog("Não foi possível gravar o resumo da execução. " + std::string(e.what()));
    }
}

}  // namespace orvane::desktop
