// Sub-functions (subfunções) of the functional classification of expense, per synchronization
// year. Insert-only, like the functions: the first row per code in source order is stored.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Sub-Funções Orçamentárias...";
const char* const kPrefix = "Erro ao sincronizar os Sub-Funções Orçamentárias. ";

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts = codeNameOfYear(kCaption, kPrefix, "tbsubfuncao", "idsubfuncao",
                                                  "cdsubfuncao", "nmsubfuncao");
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        return "select   loaano as cdanoexercicio,   tsfcodigo as cdsubfuncao,   tsfdescricao as "
               "nmsubfuncao from   wun.tbsubfuncao where   loaano = " +
               s.ano + " ";
    });
    // The seed 0 of the list also keeps a sub-function coded 0 out while the pre-filter is on.
    v.preFilter = PreFilter{storedCodesOfYear("tbsubfuncao", "cdsubfuncao"), "tsfcodigo", "0",
                            "\r\n"};  // on a line of its own, before the ordering
    v.queryTail = fixedText("\r\norder by   tsfcodigo");
    return v;
}

Variant betha() {
    // No year; ranked as the functions are. The name is upper-cased here, not by the query.
    return variant(3, [](const RunSettings&) {
        return "SELECT    CASE       WHEN ug.i_tipos_adm = 1 AND ug.i_entidades = "
               "ug.i_entidades_princ THEN 1       WHEN ug.i_tipos_adm = 1 AND ug.i_entidades <> "
               "ug.i_entidades_princ THEN 2       WHEN ug.i_tipos_adm = 2 THEN 3     ELSE 2   END "
               "AS cdordemunidadegestora,    sf.i_subs AS cdsubfuncao,   sf.descricao AS "
               "nmsubfuncao FROM    sapo.subs sf  LEFT JOIN   bethadba.entidades ug ON    "
               "ug.i_entidades = sf.i_entidades   ORDER BY    1 ASC,     sf.i_subs ASC,   "
               "sf.data_alt DESC ";
    });
}

Variant pronim() {
    // One national list without a year, in the planning database.
    Variant v = variant(4, [](const RunSettings&) {
        return "select   cdSubfuncao as cdsubfuncao,   dsSubfuncao as nmsubfuncao from   "
               "STN_Subfuncao order by   1 ";
    });
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // Level 4 of the expense parameters; a code with two descriptions yields two rows.
    return variant(5, [](const RunSettings& s) {
        return "SELECT   codigo AS cdsubfuncao,   descricao AS nmsubfuncao FROM   "
               "siscop.orcparametrodespesa WHERE   exercicio = " +
               s.ano + " AND    ordem = 4 GROUP BY   codigo,   descricao ORDER BY   codigo ";
    });
}

Variant publica() {
    // The sub-functions in force in the year.
    return variant(6, [](const RunSettings& s) {
        return "SELECT   su.cd_subfuncao AS cdsubfuncao,   su.ds_subfuncao AS nmsubfuncao FROM   "
               "subfuncao su WHERE   (     su.dt_fim IS NULL OR     EXTRACT(YEAR FROM su.dt_fim) "
               "> " +
               s.ano + "   ) AND   EXTRACT(YEAR FROM su.dt_inicio) <= " + s.ano + " ORDER BY   1 ";
    });
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   CODSUBFUNCAO AS CDSUBFUNCAO,   NOME AS NMSUBFUNCAO FROM   SUBFUNCAO  "
               "WHERE "
               "  EXERCICIO = " +
               s.ano + " ORDER BY   1 ";
    });
}

}  // namespace

const Unit& UniSubFuncoe() {
    static const Unit unit{"UniSubFuncoe",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
