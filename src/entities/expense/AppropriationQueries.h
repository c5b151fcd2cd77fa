#pragma once

#include <string>
#include <vector>

#include "db/ResultSet.h"
#include "run/entity/Entity.h"

namespace orvane::entities {

// What the appropriations and their forecast share: the nine codes that identify an
// appropriation, its row caption, and the source query pieces both items read.

// cdunidadegestora, cdorgao, ..., cdvinculorecurso, in the order of the key.
const std::vector<std::string>& appropriationCodes();

// Body, unit, function, sub-function, program, action, account and link joined by "." (the
// managing unit is not shown).
std::string appropriationCaption(const run::SourceRow& row);

// One line per stored appropriation (a row of `present`, its columns in the order of
// `sourceColumns`): " AND NOT(c1 = k1 AND ... AND c9 = k9) " and a line break, then " ". A
// NULL key is written "c IS NULL", so the line stays valid and keeps that row out; other keys
// go in as numbers when they are digits, otherwise quoted.
std::string exclusionLines(const db::ResultSet& present,
                           const std::vector<std::string>& sourceColumns);

// Betha Sapo: the action code (kind and padded number when the appropriation has no action)
// and the resource link (group, sub-group, resource, detail), with their trailing comma
// for the action; the FROM clause with the resource joins.
std::string sapoActionColumn();
std::string sapoLinkColumn();
std::string sapoAppropriationJoins();

// Elotech: natures in use, budgeted expense and decree items of the year, the codes cut from
// the programmatic code in the dialect of the source kind.
std::string elotechAppropriations(const run::RunSettings& s);

// e-Pública: flnivelorcamento of the year in the client database ("E": element level); empty
// when there is no row.
std::string budgetLevel(run::RunContext& ctx);
// The appropriations of the year at the given budget level; `withValue` adds each value row
// of an appropriation as vlprevisto and leaves out appropriations without one.
std::string publicaAppropriations(const std::string& year, const std::string& level,
                                  bool withValue);

// Equiplano: expense accounts with their sources; `withValue` adds the authorised amount summed
// per appropriation as VLPREVISTO.
std::string equiplanoAppropriations(const std::string& year, bool withValue);

}  // namespace orvane::entities
