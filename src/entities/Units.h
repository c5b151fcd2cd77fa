#pragma once

#include <string>

#include "run/entity/Entity.h"

namespace orvane::entities {

// One function per entity unit, each defined in its own file under src/entities/<group>/.
const run::Unit& UniUniGestor();
const run::Unit& UniOrgOrcame();
const run::Unit& UniUniOrcame();
const run::Unit& UniFuncoesxx();
const run::Unit& UniSubFuncoe();
const run::Unit& UniProgramas();
const run::Unit& UniProjAtivi();
const run::Unit& UniMetFisica();
const run::Unit& UniMetFisAca();
const run::Unit& UniVinRecurs();
const run::Unit& UniPlaReceit();
const run::Unit& UniPlaDespes();
const run::Unit& Unidespesasx();
const run::Unit& UniPreDespes();
const run::Unit& UniRestoaPag();
const run::Unit& UniMovResPag();
const run::Unit& UniOrcReceit();
const run::Unit& UniArrReceit();
const run::Unit& UniPlaContab();
const run::Unit& UniSalContab();
const run::Unit& UniMovContab();
const run::Unit& UniFecMensal();
const run::Unit& UniDisFonRec();
const run::Unit& UniSalDdoFon();
const run::Unit& UniExeDespes();
const run::Unit& UniAltDespes();
const run::Unit& UniUniGesLot();
const run::Unit& UniSitServid();
const run::Unit& UniMovMenFol();
const run::Unit& UniRemProFun();
const run::Unit& UniObrPublic();
const run::Unit& UniMovDivFun();
const run::Unit& UniTextoJuri();
const run::Unit& UniModLicita();
const run::Unit& UniLicitacao();
const run::Unit& UniVenLicita();

// The unit of an item by its unit name (the dispatch table names them); nullptr for a unit
// that has no variants yet.
const run::Unit* findUnit(const std::string& unitName);

}  // namespace orvane::entities
