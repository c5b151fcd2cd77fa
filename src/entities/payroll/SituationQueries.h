#pragma once

#include <string>

#include "run/entity/Entity.h"

namespace orvane::entities {

// The source texts of the employees' situations, one source system each: the main queries and
// the second queries read for every row. The year and month joined in are the run's validated
// settings; values of the row are bound ("?").

// IPM: every month of the year from the configured one, with the person, the latest cost
// centre, position and workplace of the contract, its regime and situation.
std::string ipmSituations(const run::RunSettings& s);

// Betha Sapo: the employees paid in each month with their person; the latest allocation unit,
// position, regime, workplace and leave as of the configured month come from the second
// queries (unit and registration bound).
std::string sapoSituations(const run::RunSettings& s);
std::string sapoAllocation(const run::RunSettings& s);
std::string sapoPosition(const run::RunSettings& s);
std::string sapoRegime(const run::RunSettings& s);
std::string sapoWorkplace(const run::RunSettings& s);
std::string sapoSituation(const run::RunSettings& s);

// e-Pública (SQL Server in production): the latest history rows read by correlated maximum
// dates, so the one text also runs where TOP does not.
std::string publicaSituations(const run::RunSettings& s);

// Equiplano: the persons paid in each month; the latest position (with the regime its kind
// maps to), allocation unit and leave or termination by IDPESSOAPUBLICA.
std::string equiplanoSituations(const run::RunSettings& s);
std::string equiplanoPosition(const run::RunSettings& s);
std::string equiplanoAllocation(const run::RunSettings& s);
std::string equiplanoSituation(const run::RunSettings& s);

}  // namespace orvane::entities
