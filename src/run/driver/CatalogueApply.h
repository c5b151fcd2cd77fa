#pragma once

#include <optional>
#include <string>

namespace orvane::config {
class IniFile;
}
namespace orvane::db {
class TTelDatConexa;
}

namespace orvane::run {

class ExecutionLog;
class ItemSelection;

// Applies the central item catalogue to the selection, as the synchronization screen does each
// time it is shown: connects the central database (a failure is logged and the boxes keep their
// states); in "A" mode offers exactly the items of the modules the client has contracted for
// the synchronization year or the year before. The central connection stays open. Returns false
// when the central database could not be reached or read.
bool applyCatalogue(const config::IniFile& ini, db::TTelDatConexa& dm, const ExecutionLog& log,
                    const std::string& clientCode, ItemSelection& selection);

// The same, handing the error line back instead of writing it, for a caller that writes it
// where it belongs (a run writes it after emptying the log); std::nullopt when applied.
std::optional<std::string> applyCatalogueError(const config::IniFile& ini, db::TTelDatConexa& dm,
                                               const std::string& clientCode,
                                               ItemSelection& selection);

}  // namespace orvane::run
