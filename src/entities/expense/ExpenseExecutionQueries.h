#pragma once

#include <string>

#include "run/entity/Entity.h"

namespace orvane::entities::expense {

// Pieces of the expense-execution source queries that the payables carried over reuse: how each
// source system reaches a commitment's appropriation codes.

// Betha Sapo: the clients whose analytic accounts take six element characters (the others four).
bool bethaSixElementClient(const std::string& clientCode);
// " '3'||substr(<elements>,1,6 or 4)||<complement>||replicate('0',19 - char_length(...)) AS
// cdcontadespesaanalitica,  "
std::string bethaAnalyticAccount(const run::RunSettings& s, const std::string& elements,
                                 const std::string& complement);
// The resource link code: group, TCE especificação on two digits, resource on four, detail on
// two, from the aliases of sapo.relac_especif_recursos and sapo.detalhe_especif_rec.
std::string bethaResourceLink(const std::string& vr, const std::string& dr);

// Elotech: the six codes cut from the program classification string, in the form of the source
// database kind ("oracle": substr, otherwise substring from/for).
std::string elotechProgramCodes(const run::RunSettings& s, const std::string& column);
// The same six expressions without their names, comma-separated, for an Oracle GROUP BY.
std::string elotechProgramGrouping(const std::string& column);
bool elotechOracle(const run::RunSettings& s);

// e-Pública: the appropriation of a commitment `ep` ("despesa de" through "unidade_gestora ug"),
// left joins.
extern const char* const kPublicaAppropriationJoins;

// Equiplano: from a commitment detail `ED` to its appropriation, unit, body, function,
// sub-function, program, project/activity, appropriation nature `ES` and resource source `FR`.
extern const char* const kEquiplanoAppropriationChain;

}  // namespace orvane::entities::expense
