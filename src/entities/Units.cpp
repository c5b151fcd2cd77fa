/*
 * Looks up an entity unit by name, calling a fixed table of getters in order until one matches; a
 * unit left out of the table is not found.
 */
#include "entities/Units.h"

namespace orvane::entities {

const run::Unit* findUnit(const std::string& unitName) {
    using Getter = const run::Unit& (*)();
    static const Getter kUnits[] = {
        &UniUniGestor, &UniVinRecurs, &UniPlaReceit, &UniOrgOrcame, &UniUniOrcame, &UniFuncoesxx,
        &UniSubFuncoe, &UniProgramas, &UniProjAtivi, &UniOrcReceit, &UniArrReceit, &UniPlaDespes,
        &Unidespesasx, &UniPreDespes, &UniRestoaPag, &UniMovResPag, &UniPlaContab, &UniSalContab,
        &UniMovContab, &UniFecMensal, &UniDisFonRec, &UniSalDdoFon, &UniExeDespes, &UniUniGesLot,
        &UniAltDespes, &UniSitServid, &UniMovMenFol, &UniRemProFun, &UniObrPublic, &UniMetFisica,
        &UniMetFisAca, &UniMovDivFun, &UniTextoJuri, &UniModLicita, &UniLicitacao, &UniVenLicita,
    };
    for (Getter get : kUnits) {
        const run::Unit& unit = get();
        // The name compared is the one the unit carries, not its getter's. The address is handed
        // out, so the unit must outlive this call.
        if (unit.name == unitName)
            return &unit;
    }
    return nullptr;
}

}  // namespace orvane::entities
