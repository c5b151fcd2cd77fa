// Accounting chart of accounts (plano de contas contábil) of the year: account code, name and
// financial-surplus indicator (F financial, P permanent, M mixed). Balances and movements look
// accounts up by year and code. Insert-only: an account already present is a duplicate.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Plano de Contas Contábil...";
const char* const kPrefix = "Erro ao sincronizar o Plano de Contas Contábil. ";

// Codes read back as their digits, so the source can compare them with its own.
std::string presentAccounts(const RunSettings& s) {
    return "SELECT CAST(cdcontacontabil AS VARCHAR) AS cdcontacontabil FROM "
           "shcontabil.tbplanocontabil WHERE cdanoexercicio = " +
           s.ano + " ORDER BY 1;";
}

Variant variant(int empresa, SqlText query) {
    // A NULL indicator reads as empty text and is written so.
    static const UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tbplanocontabil", "idplanocontabil",
                                {"cdcontacontabil", "nmcontacontabil", "flindicadorsuperavit"}),
        .params = {anoSincronizacao(), colText("cdcontacontabil"), colText("nmcontacontabil"),
                   colText("flindicadorsuperavit")},
        .codeColumn = "cdcontacontabil",
        .nameColumn = "nmcontacontabil"};
    return parts.variant(empresa, std::move(query));
}

// Plan type 3 is the accounting plan; codes right-padded with zeros to 19 digits.
Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        return "select   loaano as cdanoexercicio,   rpad(cast(plncodigo as varchar), 19, '0') as "
               "cdcontacontabil,   plndescricao as nmcontacontabil,   case plnindsupfin     when "
               "1 then 'F'     when 2 then 'P'     when 3 then 'M'     else ''   end as "
               "flindicadorsuperavit from   wpl.tbplano where   loaano = " +
               s.ano + " and   plntipoplano = 3 ";
    });
    v.queryTail = fixedText("\r\norder by   plncodigo asc");
    v.preFilter = PreFilter{presentAccounts,
                            "CAST(rpad(cast(plncodigo as varchar), 19, '0') AS NUMERIC)", "0", ""};
    return v;
}

// Betha Sapo: accounts valid from 2015 (Paraná: 2013). An account whose mask does not occur
// from 2015 on has no name. The mask test is an EXISTS rather than a "top 1" sub-select, so the
// same text runs on every server the source may be read from.
Variant betha() {
    return variant(3, [](const RunSettings& s) {
        const std::string from = s.estado == "PR" ? "2013" : "2015";
        return "SELECT   " + s.ano +
               " AS cdanoexercicio,   pl.mascara AS cdcontacontabil,   CASE WHEN EXISTS (     "
               "SELECT 1 FROM sapo.contas pu WHERE       pu.exerc_ini >= 2015 AND       "
               "pu.mascara = pl.mascara   ) THEN pl.descricao ELSE NULL END AS nmcontacontabil,   "
               "CASE WHEN pl.superavit_financ IN ('F', 'P', 'M') THEN pl.superavit_financ ELSE "
               "'' END AS flindicadorsuperavit FROM   sapo.contas pl WHERE   pl.exerc_ini >= " +
               from + " GROUP BY   1,mascara,descricao, superavit_financ ORDER BY   mascara";
    });
}

// Pronim: analytic and synthetic accounts of the configured database (the year's), no dots.
Variant pronim() {
    Variant v = variant(4, [](const RunSettings&) {
        return "SELECT    cdcontacontabil,   nmcontacontabil,   flindicadorsuperavit FROM (    "
               "SELECT     REPLACE(cdNivelContabil,'.','') AS cdcontacontabil,     dsConta AS "
               "nmcontacontabil,     CASE        WHEN idIndicadorSuperavit = 1 THEN 'F'        "
               "WHEN idIndicadorSuperavit = 2 THEN 'P'        ELSE NULL      END AS "
               "flindicadorsuperavit    FROM     dbo.QueryPlanoContaAnalitica         UNION ALL  "
               "         SELECT     REPLACE(cdNivelContabil,'.','') AS cdcontacontabil,     "
               "dsConta AS nmcontacontabil,     CASE        WHEN idIndicadorSuperavit = 1 THEN "
               "'F'        WHEN idIndicadorSuperavit = 2 THEN 'P'        ELSE NULL      END AS "
               "flindicadorsuperavit    FROM     dbo.QueryPlanoConta   ) AS pc GROUP BY   "
               "cdcontacontabil,   nmcontacontabil,   flindicadorsuperavit ORDER BY   1 ";
    });
    v.switchDatabase = "";
    return v;
}

// Elotech: the indicator only for accounts whose movsn is empty, "X" meaning mixed.
Variant elotech() {
    return variant(5, [](const RunSettings& s) {
        return "SELECT   RPAD(pl.conta, 19, '0') AS cdcontacontabil,   pl.descricao AS "
               "nmcontacontabil,   CASE     WHEN pl.movsn = '' THEN       CASE "
               "pl.tpindicsupfinanc WHEN 'X' THEN 'M' ELSE pl.tpindicsupfinanc END     ELSE NULL "
               "  END AS flindicadorsuperavit FROM   siscop.plano pl WHERE   pl.exercicio = " +
               s.ano +
               " GROUP BY   conta,   descricao,   movsn,   tpindicsupfinanc ORDER BY   1,2,3";
    });
}

// e-Pública: accounts in force in the year, four zeros appended to the code. The stored codes
// are compared as quoted texts: MySQL compares a text column with bare numbers as doubles, and
// codes of more than 15 digits would then match codes they are not.
Variant publica() {
    Variant v = variant(6, [](const RunSettings& s) {
        const std::string& a = s.ano;
        return "SELECT   cdcontacontabil,   nmcontacontabil,   flindicadorsuperavit FROM (   "
               "SELECT     CONCAT(cp.cd_conta_plano,'0000') AS cdcontacontabil,     cp.ds_titulo "
               "AS nmcontacontabil,     CASE cp.tp_indicador       WHEN 1 THEN 'F'       WHEN 2 "
               "THEN 'P'       WHEN 3 THEN 'M'       ELSE NULL     END AS flindicadorsuperavit   "
               "FROM     conta_plano cp   WHERE     (cp.dt_fim IS NULL OR EXTRACT(YEAR FROM "
               "cp.dt_fim) >= " +
               a +
               " - 1) AND     (cp.dt_inicio IS NULL OR EXTRACT(YEAR FROM cp.dt_inicio) <= " + a +
               ") ) AS pc WHERE   1 = 1 ";
    });
    v.preFilter = PreFilter{presentAccounts, "", "0", "", [](const PresentKeys& present) {
                                std::string list = "'0'";
                                for (std::size_t r = 0; r < present.rowCount(); ++r) {
                                    if (!isBlank(present.value(r, 0)))
                                        list += "\r\n," + present.text(r, 0);
                                }
                                return " AND pc.cdcontacontabil NOT IN (" + list + ")";
                            }};
    return v;
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   PC.CODCONTACONTABIL AS CDCONTACONTABIL,   PC.NOME AS NMCONTACONTABIL,   "
               "CASE     WHEN PT.INDICADORSUPERAVITFINANCEIRO = 'F' THEN 'F'     WHEN "
               "PT.INDICADORSUPERAVITFINANCEIRO = 'P' THEN 'P'     WHEN "
               "PT.INDICADORSUPERAVITFINANCEIRO = 'X' THEN 'M'     ELSE NULL   END AS "
               "FLINDICADORSUPERAVIT FROM   SCP55_CONTACONTABIL PC LEFT JOIN   "
               "SCP55_TCEPR_CONTACONTABIL PT ON   PT.EXERCICIO = PC.EXERCICIO AND     "
               "PT.CODCONTA = PC.CODCONTACONTABIL  WHERE   PC.EXERCICIO = " +
               s.ano + " GROUP BY   1,2,3 ORDER BY   PC.CODCONTACONTABIL ";
    });
}

}  // namespace

const Unit& UniPlaContab() {
    static const Unit unit{"UniPlaContab",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
