// Physical goals (metas físicas): the measurable products the budget actions deliver, with
// their unit of measure. A goal has no year; its code is its identity. Insert-only: the client
// database's key decides what is new. Only IPM offers them; the other systems log a line.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Metas Físicas...";
const char* const kPrefix = "Erro ao sincronizar as Metas Físicas. ";

const char* const kInsert =
    "INSERT INTO shcontabil.tbmetafisica (idmetafisica, cdmetafisica, dsmetafisica, "
    "dsunidademedida) VALUES ((select coalesce(max(idmetafisica)+1,1) from "
    "shcontabil.tbmetafisica), $1, $2, $3)";

Variant ipm() {
    Variant v;
    v.empresa = 2;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = fixedText(
        "select   mtfcodigo as cdmetafisica,   mtfdescricao as dsmetafisica,   "
        "mtfunidademedida as dsunidademedida from   wpl.tbmetafisica mf where   1 = 1 ");
    v.queryTail = fixedText("\r\norder by   1 asc ");
    // Goals have no year, so every stored goal is left out. The seed 0 also leaves out goal 0
    // while the filter is on.
    v.preFilter = PreFilter{fixedText("SELECT cdmetafisica FROM shcontabil.tbmetafisica"),
                            "mtfcodigo", "0", "\r\n"};  // on a line of its own, before the ordering
    v.statement = kInsert;
    v.params = {col("cdmetafisica"), upper(trim(col("dsmetafisica"))),
                upper(trim(col("dsunidademedida")))};
    v.codeColumn = "cdmetafisica";
    v.nameColumn = "dsmetafisica";
    return v;
}

Variant logOnly(int empresa, const std::string& system) {
    return logOnlyVariant(
        empresa, kCaption,
        "Busca de Metas Físicas não desenvolvida para o sistema " + system + "!!!");
}

// Pronim keeps its plan in its own database: the source connection moves there and stays,
// although nothing is read.
Variant pronim() {
    Variant v = logOnly(4, "GovBr - Pronim");
    v.switchDatabase = "PM_PPA";
    return v;
}

}  // namespace

const Unit& UniMetFisica() {
    static const Unit unit{
        "UniMetFisica",
        {ipm(), logOnly(3, "Betha - Sapo"), pronim(), logOnly(5, "Elotech - Gestão Pública"),
         logOnly(6, "Pública - e-Pública")}};
    return unit;
}

}  // namespace orvane::entities
