/*
 * Builds the SQL text that finds a bid from three consecutive parameters: with n = 1, unit code
 * $1, year $2 and number $3.
 */
#include "entities/procurement/ProcurementKeys.h"

#include "entities/UnitBuilder.h"

namespace orvane::entities {

namespace {

std::string p(int n) {
    return "$" + std::to_string(n);
}

}  // namespace

std::string bidByKey(int n) {
    return "(SELECT idlicitacao FROM shsincronizacao.tblicitacao WHERE idunidadegestora = " +
           managingUnitId(n) + " AND cdanoexercicio = " + p(n + 1) +
           " AND nrlicitacao = " + p(n + 2) + ")";
}

}  // namespace orvane::entities
