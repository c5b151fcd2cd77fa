// Budget bodies (órgãos orçamentários) of the synchronization year. Insert-only: the client
// database's key (year, code) refuses a body already there. Budget units find their body by
// year and code, so this item runs before them.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Órgãos Orçamentários...";
const char* const kPrefix = "Erro ao sincronizar os Órgão Orçamentários. ";

Variant variant(int empresa, SqlText query) {
    // The year is always the setting, also where the source row carries one; the name is
    // upper-cased but keeps its surrounding blanks.
    static const UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tborgao", "idorgao", {"cdorgao", "nmorgao"}),
        .params = {anoSincronizacao(), colText("cdorgao"), upper(colText("nmorgao"))},
        .codeColumn = "cdorgao",
        .nameColumn = "nmorgao"};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    // Body 0 is never copied.
    Variant v = variant(2, [](const RunSettings& s) {
        return "select   organo as cdanoexercicio,   orgcodigo as cdorgao,   orgdescricao as "
               "nmorgao from   wun.tborgao where   organo = " +
               s.ano + " and   orgcodigo <> 0";
    });
    v.preFilter = PreFilter{storedCodesOfYear("tborgao", "cdorgao"), "orgcodigo", "0",
                            "\r\n"};  // on a line of its own, before the ordering
    v.queryTail = fixedText("\r\norder by   2");
    return v;
}

Variant betha() {
    // Only bodies holding appropriations in the year; one row per source entity, so a body
    // shared by two entities comes twice and the second is a duplicate.
    return variant(3, [](const RunSettings& s) {
        return "SELECT    ds.i_orgaos AS cdorgao,   og.descricao AS nmorgao FROM    sapo.despesas "
               "ds  LEFT JOIN    sapo.orgaos og ON    og.ano_exerc = ds.ano_exerc AND   "
               "og.i_entidades = ds.i_entidades AND   og.i_orgaos = ds.i_orgaos    WHERE    "
               "ds.ano_exerc = " +
               s.ano +
               " GROUP BY   ds.i_entidades,   ds.i_orgaos,   og.descricao   ORDER BY    "
               "ds.i_orgaos ";
    });
}

Variant pronim() {
    // The newest version of each body changed in or before the year; unit code 0 marks bodies.
    Variant v = variant(4, [](const RunSettings& s) {
        return "SELECT   cdOrgao as cdorgao,   dsOrgaoUnidade as nmorgao FROM   PPAOrgaoUnidade og "
               "WHERE   og.cdUnidade = 0 and   og.cdChavePrimaria = 0 AND   og.dtAlteracao = (     "
               "SELECT       top 1 dtAlteracao     from       PPAOrgaoUnidade where "
               "cdChavePrimaria "
               "= 0 and       cdOrgao = og.cdOrgao and cdUnidade = og.cdUnidade and       "
               "cdDepartamento = og.cdDepartamento and       YEAR(dtAlteracao) <= " +
               s.ano + "     order by       dtAlteracao desc  ) ";
    });
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // Every year up to the synchronization year, newest first: the newest name lands and the
    // same code from older years comes back as a duplicate.
    return variant(5, [](const RunSettings& s) {
        return "SELECT   exercicio AS cdanoexercicio,   codigo AS cdorgao,    descricao AS nmorgao "
               " "
               "FROM    siscop.orcparametrodespesa    WHERE    exercicio <= " +
               s.ano +
               " AND    tipo = 'P' AND    ordem = 1  ORDER BY    exercicio DESC,   entidade,    "
               "codigo ";
    });
}

Variant publica() {
    // Bodies are the budget units of type 0; the body code is the unit code without its last
    // three characters. Every version up to the newest one of the year is offered.
    return variant(6, [](const RunSettings& s) {
        return "SELECT      SUBSTRING(cd_unidade_orcamentaria, 1, "
               "LENGTH(cd_unidade_orcamentaria)-3) AS cdorgao,   ds_unidade_orcamentaria  AS "
               "nmorgao FROM    unidade_orcamentaria un  WHERE    tp_unidade_orcamentaria = 0 AND  "
               " "
               " dt_criacao <= (     SELECT dt_criacao FROM unidade_orcamentaria WHERE "
               "cd_unidade_orcamentaria = un.cd_unidade_orcamentaria AND EXTRACT(YEAR FROM "
               "dt_criacao) <= " +
               s.ano + " ORDER BY dt_criacao DESC LIMIT 1   ) ORDER BY    1 ";
    });
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   CODORGAO AS CDORGAO,   NOME AS NMORGAO FROM   SCP55_ORGAO WHERE   "
               "EXERCICIO = " +
               s.ano + " ORDER BY   1 ";
    });
}

}  // namespace

const Unit& UniOrgOrcame() {
    static const Unit unit{"UniOrgOrcame",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
