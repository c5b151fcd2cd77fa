// Procurement modalities: IPM's modality codes with their names. Every run inserts them all;
// the client database's key on the code passes over those already there.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

Variant ipm() {
    const UnitParts parts{
        .caption = "Sincronizando Modalidades de Licitação...",
        .errorPrefix = "Erro ao sincronizar as Modalidades de Licitação. ",
        .statement =
            "INSERT INTO shsincronizacao.tbmodalidadelicitacao (idmodalidadelicitacao, "
            "cdmodalidadelicitacao, nmmodalidadelicitacao, flsincronizado, "
            "idusuariolog) VALUES ((select "
            "nextval('shsincronizacao.sqidmodalidadelicitacao') as next_id), $1, "
            "UCWORD($2), 'S', 1)",
        .params = {ValorOuNull(colText("cdmodalidadelicitacao")), colText("nmmodalidadelicitacao")},
        .codeColumn = "cdmodalidadelicitacao",
        .nameColumn = "nmmodalidadelicitacao"};
    return parts.variant(2, fixedText("select    mod.modcodigo as cdmodalidadelicitacao,   "
                                      "mod.moddescricao as nmmodalidadelicitacao  from    "
                                      "wco.tbmodalidade mod order by   1 "));
}

}  // namespace

const Unit& UniModLicita() {
    static const Unit unit{"UniModLicita", {ipm()}};
    return unit;
}

}  // namespace orvane::entities
