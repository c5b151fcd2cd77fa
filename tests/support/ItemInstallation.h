#pragma once

#include <string>
#include <vector>

#include "db/ProDatConexa.h"
#include "run/driver/ProManSincro.h"
#include "run/log/LogExecucao.h"
#include "support/RecordingUi.h"
#include "support/SourceFixtures.h"
#include "support/SyncFixture.h"

namespace orvane::test {

// An installation without a source of its own, pointed at a test source and running the
// chosen items through the run driver. Declare the source before it, so the connections close
// before the source database goes.
struct ItemInstallation {
    SyncFixture fx{false};
    db::TTelDatConexa dm;
    RecordingUi ui;
    run::ExecutionLog log{fx.logPath()};
    std::string kind;
    bool pipelined = true;  // false: the measuring mode, one statement at a time

    explicit ItemInstallation(const SourceDatabase& source, std::vector<std::string> items = {});

    // Opens the source and client connections as a run would, for a variant run without the
    // driver (run::runVariant).
    void connect(const SourceDatabase& source);

    // A key of CONFIGURACOES (year, state, pre-filter), read by the next run.
    void set(const std::string& key, const std::string& value);
    run::RunReport go();
    run::RunReport go(std::vector<std::string> items);  // these items from now on

    // From now on the client functions that close an item also note each call in
    // public.tbchamada; they still do their work.
    void recordClosingCalls();
    // The calls noted since the last look, in order, separated by blanks.
    std::string closingCalls();
};

// The rows of a client table of the year as year|code|name, NULL names as <null>, ordered by
// year and code.
std::string yearRows(const ItemInstallation& r, const std::string& table, const std::string& code,
                     const std::string& name);

// The replay calls with each query text shortened to "query" (the replay source itself
// fails the test for a text it does not know).
std::vector<std::string> callShapes(const ReplaySource& replay);

// How many times `what` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& what);

// How many lines `text` holds (its line ends): the rows of a client query.
long long lines(const std::string& text);

// The rows of a client query ("month|...", one a line) whose month is below `month`.
std::string rowsBeforeMonth(const std::string& rows, int month);

}  // namespace orvane::test
