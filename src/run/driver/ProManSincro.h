#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "run/entity/Entity.h"
#include "run/log/RunSummary.h"

namespace orvane::config {
class IniFile;
}
namespace orvane::db {
class TTelDatConexa;
}

namespace orvane::run {

class ExecutionLog;
class RunUi;
struct CatalogueItem;

// How a run ended, for the desktop's status and the headless exit code.
enum class RunResult {
    Success,       // every checked item succeeded
    Failed,        // a connection, the monitor row, the managing-unit check or an item failed
    NewerVersion,  // the central database lists a newer version; no item ran
    NothingToDo,   // no item checked, or the restore found no new backup
    Busy,          // another run holds the client database; nothing was written
    Stopped,       // a stop request (a signal, the desktop's quit) ended the run
};

struct ItemReport {
    std::string flag;
    std::string caption;
    bool ran = false;  // a variant ran (false: no variant for the source system)
    bool ok = false;
    ItemStats stats;
    double seconds = 0;
};

struct RunReport {
    RunResult outcome = RunResult::Failed;
    int newerVersion = 0;  // with NewerVersion: the version published centrally
    std::vector<ItemReport> items;
};

// The summary file's form of a finished run (LogExecucao.resumo).
RunSummary summaryOfRun(const RunReport& report, const std::string& startedAt,
                        const std::string& endedAt);

// What the driver needs besides the database and the configuration.
struct RunHooks {
    // Restores a new source backup before the items; false ends the run at once.
    std::function<bool()> restoreIpm;
    std::function<bool()> restorePublica;
    // Sends the e-mail report of a successful run; returns an error text, empty on success.
    std::function<std::string()> sendReport;
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
};

// The run driver: connections, version check, optional restore, monitor row, the managing-unit
// check, the checked items in screen order, end time, e-mail report, re-display.
class RunDriver {
  public:
    // `units` finds the unit of each checked item (the program passes entities::findUnit).
    RunDriver(config::IniFile& ini, db::TTelDatConexa& dm, ExecutionLog& log, RunUi& ui,
              UnitLookup units, RunHooks hooks);

    // The client code and the source database kind held in memory since program start.
    void setStartupState(std::string clientCode, std::string sourceKind) {
        clientCode_ = std::move(clientCode);
        sourceKind_ = std::move(sourceKind);
    }
    // Row statements pipelined (the default) or one by one.
    void setPipelined(bool on) { pipelined_ = on; }
    // An error line found before the run (the contracted items could not be read) that fails
    // it before anything connects; written to the run's log after the log is emptied.
    void setStartError(std::string line) { startError_ = std::move(line); }

    RunReport Run();

    // Sets one column of this run's monitor row; a failure is only logged.
    bool UpdateField(const std::string& column, const std::string& value,
                     const std::string& monitorId);

  private:
    bool connect(const std::function<void()>& open, const std::string& okLine,
                 const std::string& errorPrefix);
    bool connectSource(int empresa);
    // Takes the run lock on the client database. True when another run holds it; that, and a
    // server that does not answer, are logged and end the run before anything is written.
    bool clientDatabaseBusy(const std::string& clientCode);
    RunSettings readSettings(std::string& problem) const;
    void runItems(const RunSettings& settings, int empresa, RunReport& report);
    // A finished item's monitor column and success line, or the error that ends the loop.
    void reportItem(const CatalogueItem& item, bool ok);

    config::IniFile& ini_;
    db::TTelDatConexa& dm_;
    ExecutionLog& log_;
    RunUi& ui_;
    UnitLookup units_;
    RunHooks hooks_;
    std::string clientCode_;
    std::string sourceKind_;
    bool pipelined_ = true;
    std::string startError_;
    int errors_ = 0;
    std::string monitorId_;
};

}  // namespace orvane::run
