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

// The year ($1) and the nine codes ($2..$10) that find an appropriation, with the
// sub-select that finds it in shcontabil.vwdespesa: a code the appropriation lacks (no resource
// link) is NULL on both sides and still matches.
std::vector<run::Expr> appropriationParams();
extern const char* const kAppropriationByCodes;

// The delete of a monthly table's rows of the year's appropriations from the start month on
// (changes, execution): "DELETE FROM   <table> <alias> WHERE   <alias>.<month> >= ...".
std::string monthWindowDelete(const std::string& table, const std::string& alias,
                              const std::string& monthColumn, const run::RunSettings& s);

// Refreshes the view of budget, changes and execution per appropriation; run after the item's
// transaction (Variant::afterItem), so it also follows a failed clearing.
void refreshExpenseView(run::RunContext& ctx);

// One line per stored appropriation (a row of `present`, its columns in the order of
// `sourceColumns`): " AND NOT(c1 = k1 AND ... AND c9 = k9) " and a line break, then " ". A
// NULL key is written "c IS NULL", so the line stays valid and keeps that row out; other keys
// go in as numbers when they are digits, otherwise quoted.
std::string exclusionLines(const run::PresentKeys& present,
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
// The managing unit, body, unit, function, sub-function, program and action of an
// appropriation `de`, each followed by ",   "; and the joins from `de` to its classification up
// to the expense group `gr`, each followed by a blank.
extern const char* const kPublicaAppropriationCodes;
extern const char* const kPublicaClassificationJoins;
// The appropriations of the year at the given budget level; `withValue` adds each value row
// of an appropriation as vlprevisto and leaves out appropriations without one.
std::string publicaAppropriations(const std::string& year, const std::string& level,
                                  bool withValue);

// Equiplano: expense accounts with their sources; `withValue` adds the authorised amount summed
// per appropriation as VLPREVISTO.
std::string equiplanoAppropriations(const std::string& year, bool withValue);

}  // namespace orvane::entities
