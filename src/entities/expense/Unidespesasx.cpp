// Appropriations (dotações orçamentárias) of the year: the combination of managing unit, budget
// body and unit, function, sub-function, program, project/activity, expense account and
// resource link. Only ids are stored, each found by its code inside the insert in the tables
// the budget-structure items and the expense chart filled; a code that finds no row leaves its
// id NULL. The forecast, changes and execution find appropriations by the nine codes.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/expense/AppropriationQueries.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// The nine codes and the year are bound; the body code serves the body and, nested, the unit.
const char* const kInsert =
    "INSERT INTO shcontabil.tbdespesa (iddespesa, cdanoexercicio, idunidadegestora, idorgao, "
    "idunidade, idfuncao, idsubfuncao, idprograma, idprojetoatividade, idplanodespesa, "
    "idvinculorecurso) VALUES ((select coalesce(max(iddespesa)+1,1) from shcontabil.tbdespesa), "
    "$1, "
    "(SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = $2), "
    "(SELECT idorgao FROM shcontabil.tborgao WHERE cdanoexercicio = $1 AND cdorgao = $3), "
    "(SELECT idunidade FROM shcontabil.tbunidade WHERE idorgao = (SELECT idorgao FROM "
    "shcontabil.tborgao WHERE cdanoexercicio = $1 AND cdorgao = $3) AND cdunidade = $4), "
    "(SELECT idfuncao FROM shcontabil.tbfuncao WHERE cdanoexercicio = $1 AND cdfuncao = $5), "
    "(SELECT idsubfuncao FROM shcontabil.tbsubfuncao WHERE cdanoexercicio = $1 AND cdsubfuncao "
    "= $6), "
    "(SELECT idprograma FROM shcontabil.tbprograma WHERE cdanoexercicio = $1 AND cdprograma = "
    "$7), "
    "(SELECT idprojetoatividade FROM shcontabil.tbprojetoatividade WHERE cdanoexercicio = $1 AND "
    "cdprojetoatividade = $8), "
    "(SELECT idplanodespesa FROM shcontabil.tbplanodespesa WHERE cdanoexercicio = $1 AND "
    "cdcontadespesa = $9), "
    "(SELECT idvinculorecurso FROM shcontabil.tbvinculorecurso WHERE cdanoexercicio = $1 AND "
    "cdvinculorecurso = $10))";

Variant variant(int empresa, SqlText query) {
    std::vector<Expr> params{anoSincronizacao()};
    for (const std::string& code : appropriationCodes())
        params.push_back(ValorOuNull(colText(code)));
    UnitParts parts{.caption = "Sincronizando Dotações Orçamentárias...",
                    .errorPrefix = "Erro ao sincronizar as Dotações Orçamentárias. ",
                    .statement = kInsert,
                    .params = std::move(params),
                    .rowCaption = appropriationCaption};
    return parts.variant(empresa, std::move(query));
}

// The source columns an IPM appropriation is compared on, in the order of the stored codes.
const std::vector<std::string> kIpmKeyColumns = {
    "clicodigo",   "orgcodigo",
    "undcodigo",   "tfccodigo",
    "tsfcodigo",   "pgrcodigo",
    "acocodigo",   "CAST(RPAD(CAST(plncodigo AS VARCHAR), 19, '0') AS NUMERIC)",
    "vd.vincodigo"};

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        return "SELECT   loaano as cdanoexercicio,   clicodigo as cdunidadegestora,   orgcodigo as "
               "cdorgao,   undcodigo as cdunidade,   tfccodigo as cdfuncao,   tsfcodigo as "
               "cdsubfuncao,   pgrcodigo as cdprograma,   acocodigo as cdprojetoatividade,   "
               "rpad(cast(plncodigo as varchar), 19, '0') as cdcontadespesa,   vd.vincodigo as "
               "cdvinculorecurso from   wpl.tbdotacao dt LEFT JOIN   wpl.tbvinculodotacao vd ON "
               "  vd.loaanodotacao = dt.loaano AND   vd.dotcodigo = dt.dotcodigo AND    "
               "vd.loaanovinculo = dt.loaano where   loaano = " +
               s.ano + " ";
    });
    v.queryTail = fixedText("\r\norder by   3,4,5,6,7,8,9,10");
    // One exclusion line per stored appropriation; no seed line.
    v.preFilter = PreFilter{
        [](const RunSettings& s) {
            return "SELECT   de.cdunidadegestora,   de.cdorgao,   de.cdunidade,   de.cdfuncao,   "
                   "de.cdsubfuncao,   de.cdprograma,   de.cdprojetoatividade,   "
                   "CAST(de.cdcontadespesa AS VARCHAR) AS cdcontadespesa,   de.cdvinculorecurso "
                   "FROM   shcontabil.vwdespesa de WHERE   de.cdanoexercicio = " +
                   s.ano + " GROUP BY   1,2,3,4,5,6,7,8,9 ORDER BY   1,2,3,4,5,6,7,8,9 ";
        },
        "", "", "\r\n",  // the exclusion lines start on a line of their own
        [](const PresentKeys& present) { return exclusionLines(present, kIpmKeyColumns); }};
    return v;
}

Variant betha() {
    return variant(3, [](const RunSettings& s) {
        // Client 27 cuts the element to its first four characters; its test compares ten
        // characters with fourteen zeros, so it always holds.
        const std::string account =
            s.codigoCliente == "27"
                ? "  CASE WHEN     substring(ds.i_elementos,5,10) <> '00000000000000' THEN "
                  "'3'||substring(ds.i_elementos,1,4)||'00000000000000'     ELSE "
                  "'3'||ds.i_elementos   END AS cdcontadespesa, "
                : "  '3'||ds.i_elementos||'0000' AS cdcontadespesa, ";
        return "SELECT   ds.i_entidades AS cdunidadegestora,   ds.i_orgaos AS cdorgao,   "
               "ds.i_unidades AS cdunidade,   ds.i_funcoes AS cdfuncao,   ds.i_subs AS "
               "cdsubfuncao,   ds.i_programas AS cdprograma,   " +
               sapoActionColumn() + account + sapoLinkColumn() + " " + sapoAppropriationJoins() +
               "WHERE   ds.ano_exerc = " + s.ano +
               " ORDER BY   ds.i_entidades,   ds.i_orgaos,   ds.i_unidades,   ds.i_funcoes,   "
               "ds.i_subs,   ds.i_programas,   ds.i_proj_ativ,   ds.i_elementos ";
    });
}

Variant pronim() {
    // The source's program column is the sub-function and its sub-program the program.
    Variant v = variant(4, [](const RunSettings&) {
        return std::string(
            "select   cdUnidadeGestora as cdunidadegestora,   cdOrgao as cdorgao,   cdUnidade as "
            "cdunidade,   cdFuncao as cdfuncao,   cdPrograma as cdsubfuncao,   cdSubprograma as "
            "cdprograma,   "
            "convert(VARCHAR,cdDestino)+right(replicate('0',3) + "
            "convert(VARCHAR,cdProjetoAtividade),3) as cdprojetoatividade,   "
            "'3'+REPLACE(cdNaturezaDespesa,'.','')+'000000' as cdcontadespesa,   cdFonteRecurso "
            "as cdvinculorecurso from   DATAVIEW_DESPESA order by   1,2,3,4,5,6,7,8,9 ");
    });
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    return variant(5, elotechAppropriations);
}

Variant publica() {
    Variant v = variant(6, nullptr);
    v.contextQuery = [](RunContext& ctx) {
        return publicaAppropriations(ctx.settings.ano, budgetLevel(ctx), false);
    };
    return v;
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) { return equiplanoAppropriations(s.ano, false); });
}

}  // namespace

const Unit& Unidespesasx() {
    static const Unit unit{"Unidespesasx",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
