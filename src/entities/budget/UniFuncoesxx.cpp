// Functions (funções) of the functional classification of expense, per synchronization year.
// Insert-only: where the source offers several versions of one code, the first in source
// order is stored and the client database's key (year, code) refuses the rest.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Funções Orçamentárias...";
const char* const kPrefix = "Erro ao sincronizar os Funções Orçamentárias. ";

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts =
        codeNameOfYear(kCaption, kPrefix, "tbfuncao", "idfuncao", "cdfuncao", "nmfuncao");
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        return "select   loaano as cdanoexercicio,   tfccodigo as cdfuncao,   tfcdescricao as "
               "nmfuncao from   wun.tbfuncao where   loaano = " +
               s.ano + " ";
    });
    // The seed 0 of the list also keeps a function coded 0 out while the pre-filter is on.
    v.preFilter = PreFilter{storedCodesOfYear("tbfuncao", "cdfuncao"), "tfccodigo", "0",
                            "\r\n"};  // on a line of its own, before the ordering
    v.queryTail = fixedText("\r\norder by   tfccodigo");
    return v;
}

Variant betha() {
    // No year: per code, the main direct-administration entity's rows first, then other
    // entities', the chamber's last; within a rank the most recent change first.
    return variant(3, [](const RunSettings&) {
        return "SELECT   CASE     WHEN ug.i_tipos_adm = 1 AND ug.i_entidades = "
               "ug.i_entidades_princ "
               "THEN 1     WHEN ug.i_tipos_adm = 1 AND ug.i_entidades <> ug.i_entidades_princ THEN "
               "2     WHEN ug.i_tipos_adm = 2 THEN 3     ELSE 2   END AS cdordemunidadegestora,   "
               "fn.i_funcoes AS cdfuncao,   upper(descricao) nmfuncao   FROM    sapo.funcoes fn  "
               "LEFT JOIN   bethadba.entidades ug ON    ug.i_entidades = fn.i_entidades ORDER BY   "
               " "
               "1 ASC,     fn.i_funcoes ASC,   fn.data_alt DESC ";
    });
}

Variant pronim() {
    // The newest version of each function, in the configured database.
    Variant v = variant(4, [](const RunSettings&) {
        return "select   fu.cdFuncao as cdfuncao,   fu.dsFuncao as nmfuncao from   QueryFuncao fu "
               "where   dtAnoCriacao = (     select \t     top 1 dtAnoCriacao \t   from \t     "
               "QueryFuncao \t   where \t     cdFuncao = fu.cdFuncao \t   order by \t     "
               "dtAnoCriacao desc   ) ";
    });
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    // Level 3 of the expense parameters; a code with two descriptions yields two rows.
    return variant(5, [](const RunSettings& s) {
        return "SELECT   codigo AS cdfuncao,   descricao AS nmfuncao FROM   "
               "siscop.orcparametrodespesa WHERE   exercicio = " +
               s.ano + " AND    ordem = 3 GROUP BY   codigo,   descricao ORDER BY   codigo  ";
    });
}

Variant publica() {
    // The functions in force in the year.
    return variant(6, [](const RunSettings& s) {
        return "SELECT   fu.cd_funcao AS cdfuncao,   fu.ds_funcao AS nmfuncao FROM   funcao fu "
               "WHERE   (     fu.dt_fim IS NULL OR     EXTRACT(YEAR FROM fu.dt_fim) > " +
               s.ano + "   ) AND   EXTRACT(YEAR FROM fu.dt_inicio) <= " + s.ano + " ORDER BY   1 ";
    });
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   CODFUNCAO AS CDFUNCAO,   NOME AS NMFUNCAO FROM   FUNCAO  WHERE   "
               "EXERCICIO "
               "= " +
               s.ano + " ORDER BY   1 ";
    });
}

}  // namespace

const Unit& UniFuncoesxx() {
    static const Unit unit{"UniFuncoesxx",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
