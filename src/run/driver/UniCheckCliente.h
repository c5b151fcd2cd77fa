#pragma once

#include <string>

namespace orvane::db {
class TTelDatConexa;
}

namespace orvane::run {

class RunUi;

// IPM only: the prefecture's managing unit configured for the client in the central database
// must exist, with exactly the same name, in the source database. Shows its own warning box
// and returns false when it does not.
bool ConfereUnidadeGestora(db::TTelDatConexa& dm, RunUi& ui, const std::string& clientCode);

}  // namespace orvane::run
