#include "entities/procurement/ProcurementKeys.h"

namespace orvane::entities {

namespace {

std::string p(int n) {
    return "$" + std::to_string(n);
}

}  // namespace

std::string managingUnitByCode(int n) {
    return "(SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = " +
           p(n) + ")";
}

std::string bidByKey(int n) {
    return "(SELECT idlicitacao FROM shsincronizacao.tblicitacao WHERE idunidadegestora = " +
           managingUnitByCode(n) + " AND cdanoexercicio = " + p(n + 1) +
           " AND nrlicitacao = " + p(n + 2) + ")";
}

}  // namespace orvane::entities
