// Budget units (unidades orçamentárias) of the synchronization year. Each finds its body by
// year and body code inside the insert; the client database refuses a unit whose body is
// missing, and a unit already there by its key (body, code).
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Unidades Orçamentárias...";
const char* const kPrefix = "Erro ao sincronizar as Unidades Orçamentárias. ";

const char* const kInsert =
    "INSERT INTO shcontabil.tbunidade (idunidade, idorgao, cdunidade, nmunidade) VALUES ("
    "(select coalesce(max(idunidade)+1,1) from shcontabil.tbunidade), "
    "(select idorgao from shcontabil.tborgao where cdanoexercicio = $1 and cdorgao = $2), "
    "$3, $4)";

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = kInsert,
        .params = {anoSincronizacao(), colText("cdorgao"), colText("cdunidade"),
                   upper(trim(colText("nmunidade")))},
        .rowCaption = [](const SourceRow& row) {
            return row["cdorgao"] + "." + row["cdunidade"] + " - " + row["nmunidade"];
        }};
    return parts.variant(empresa, std::move(query));
}

// One exclusion line per unit already stored for the year, no seed line.
std::string presentUnits(const PresentKeys& present) {
    std::string clause = "\r\n";
    for (std::size_t r = 0; r < present.rowCount(); ++r) {
        std::string_view orgao = present.value(r, 0);
        std::string_view unidade = present.value(r, 1);
        if (isBlank(orgao) || isBlank(unidade))
            continue;
        clause += " AND NOT(orgcodigo = " + present.key(r, 0) +
                  " AND undcodigo = " + present.key(r, 1) + ") \r\n";
    }
    return clause + " ";
}

Variant ipm() {
    // Units of body 0 are never copied.
    Variant v = variant(2, [](const RunSettings& s) {
        return "select   organo as cdanoexercicio,   orgcodigo as cdorgao,   undcodigo as "
               "cdunidade,   unddescricao as nmunidade from   wun.tbunidade where   organo = " +
               s.ano + " and   orgcodigo <> 0 ";
    });
    v.preFilter = PreFilter{
        [](const RunSettings& s) {
            return "SELECT   og.cdorgao,   un.cdunidade FROM   shcontabil.tbunidade un LEFT "
                   "JOIN   shcontabil.tborgao og ON   og.idorgao = un.idorgao WHERE   "
                   "og.cdanoexercicio = " +
                   s.ano + " GROUP BY   1,2 ORDER BY   1,2; ";
        },
        "", "", "", presentUnits};
    v.queryTail = fixedText("\r\norder by   2,3");
    return v;
}

Variant betha() {
    // Only units holding appropriations in the year. The unit table carries its owner twice.
    return variant(3, [](const RunSettings& s) {
        return "SELECT    ds.i_orgaos AS cdorgao,    ds.i_unidades AS cdunidade,   un.descricao AS "
               "nmunidade FROM    sapo.despesas ds  LEFT JOIN    sapo.sapo.unidades un ON    "
               "un.ano_exerc = ds.ano_exerc AND   un.i_entidades = ds.i_entidades AND   "
               "un.i_orgaos "
               "= ds.i_orgaos AND   un.i_unidades = ds.i_unidades   WHERE    ds.ano_exerc = " +
               s.ano +
               " GROUP BY   ds.i_orgaos,   ds.i_unidades,   un.descricao   ORDER BY    "
               "ds.i_orgaos, "
               "   ds.i_unidades ";
    });
}

Variant pronim() {
    // The newest version of each unit changed in or before the year; a non-zero unit code
    // marks units.
    Variant v = variant(4, [](const RunSettings& s) {
        return "SELECT   og.cdOrgao as cdorgao,   og.cdUnidade as cdunidade,   og.dsOrgaoUnidade "
               "as "
               "nmunidade FROM   PPAOrgaoUnidade og WHERE   og.cdUnidade <> 0 and   "
               "og.cdChavePrimaria = 0 AND   og.dtAlteracao = (     select \t     top 1 "
               "dtAlteracao "
               "\t   from \t     PPAOrgaoUnidade \t   where \t     cdChavePrimaria = 0 and \t     "
               "cdOrgao = og.cdOrgao and \t     cdUnidade = og.cdUnidade and \t     cdDepartamento "
               "= og.cdDepartamento and       YEAR(dtAlteracao) <= " +
               s.ano + " \t   order by \t     dtAlteracao desc   ) ";
    });
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // The first two characters of the code are the body, the next three the unit; the
    // substring syntax follows the source kind.
    return variant(5, [](const RunSettings& s) {
        std::string head =
            s.banco == "oracle"
                ? "SELECT   substr(codigo,1,2) AS cdorgao,   substr(codigo,3,3) AS cdunidade,   "
                  "descricao AS nmunidade FROM   siscop.orcparametrodespesa   WHERE   exercicio = "
                : "SELECT   substring(codigo from 1 for 2) AS cdorgao,   substring(codigo from 3 "
                  "for 3) AS cdunidade,   descricao AS nmunidade FROM   "
                  "siscop.orcparametrodespesa   WHERE   exercicio = ";
        return head + s.ano + " AND   tipo = 'C' AND   ordem = 2 ORDER BY   entidade,   codigo ";
    });
}

Variant publica() {
    // Units are the budget units of type 1, newest version up to the year; the unit code is
    // the last three characters, the body code the rest.
    return variant(6, [](const RunSettings& s) {
        return "SELECT    SUBSTRING(cd_unidade_orcamentaria, 1, LENGTH(cd_unidade_orcamentaria)-3) "
               "AS cdorgao,    SUBSTRING(cd_unidade_orcamentaria, "
               "LENGTH(cd_unidade_orcamentaria)-2, 3) AS cdunidade,    un.ds_unidade_orcamentaria "
               "AS nmunidade  FROM    unidade_orcamentaria un  WHERE    tp_unidade_orcamentaria = "
               "1 "
               "AND    dt_criacao = (     SELECT dt_criacao FROM unidade_orcamentaria WHERE "
               "cd_unidade_orcamentaria = un.cd_unidade_orcamentaria AND EXTRACT(YEAR FROM "
               "dt_criacao) <= " +
               s.ano + " ORDER BY dt_criacao DESC LIMIT 1   ) ";
    });
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   OG.CODORGAO AS CDORGAO,   UN.CODUNIDADE AS CDUNIDADE,   UN.NOME AS "
               "NMUNIDADE FROM   SCP55_UNIDADE UN INNER JOIN   SCP55_ORGAO OG ON   OG.IDORGAO = "
               "UN.IDORGAO  WHERE   OG.EXERCICIO = " +
               s.ano + " ";
    });
}

}  // namespace

const Unit& UniUniOrcame() {
    static const Unit unit{"UniUniOrcame",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
