#pragma once

#include <filesystem>
#include <string>

#include "db/ProDatConexa.h"
#include "run/RunUi.h"
#include "run/entity/Entity.h"

namespace orvane::test {

// What one item run through the frame did.
struct ItemOutcome {
    bool ok = false;
    run::ItemStats stats;
    std::string error;  // what the item threw (a DbError), if it did
};

// Runs `v` through run::runVariant on `dm`'s connections, logging into `logPath`; on the fast
// path (`pipelined`) or one statement at a time.
ItemOutcome runItem(const run::Variant& v, const run::RunSettings& settings, db::TTelDatConexa& dm,
                    run::RunUi& ui, const std::filesystem::path& logPath, bool pipelined);

}  // namespace orvane::test
