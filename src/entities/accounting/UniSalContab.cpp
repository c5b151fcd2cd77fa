// Accounting balances (saldos das contas contábeis): the net amount (debits positive) per
// managing unit, account and period of the year: 0 the opening balance, 1 to 12 the months,
// 13 the closing entries. The periods from the start month on are replaced (start month 1:
// the whole year); after a clean load the client database derives the year's financial
// transfers from them.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Saldo das Contas Contábeis...";
const char* const kPrefix = "Erro ao sincronizar o Saldo das Contas Contábeis. ";
const char* const kClearPrefix = "Erro ao limpar os Saldos das Contas Contábeis. ";

// The account by year and code, the managing unit by code alone; the new id ($6) drawn by the
// frame after the clearing.
const char* const kInsert =
    "INSERT INTO shcontabil.tbsaldocontacontabil (idsaldocontacontabil, idplanocontabil, "
    "cdanoexercicio, idunidadegestora, cdmesreferencia, vlsaldo) VALUES ($6, (select "
    "idplanocontabil from shcontabil.tbplanocontabil where cdanoexercicio = $1 and "
    "cdcontacontabil = $2), $1, (select idunidadegestora from shcontabil.tbunidadegestora where "
    "cdunidadegestora = $3), $4, $5)";

bool firstMonth(const RunSettings& s) {
    return std::stoi(s.mes) == 1;
}

// Start month 1: the whole year with the opening; otherwise the periods from the start month.
Clearing clearing() {
    return Clearing{kClearPrefix, {[](const RunSettings& s) {
                        const std::string m = QuotedStr(s.mes);
                        return "DELETE FROM   shcontabil.tbsaldocontacontabil WHERE   "
                               "cdanoexercicio = " +
                               s.ano + " and   CASE     WHEN " + m +
                               " = 1 THEN cdmesreferencia >= 0     ELSE cdmesreferencia >= " + m +
                               "   END ";
                    }}};
}

Variant variant(int empresa, SqlText query) {
    UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = kInsert,
        .params = {anoSincronizacao(), colText("cdcontacontabil"), colText("cdunidadegestora"),
                   colText("cdmesreferencia"), FormataNumeroSql(colText("vlsaldo"))},
        .rowCaption = [](const SourceRow& row) {
            return row["cdcontacontabil"] + " - " + row["cdmesreferencia"] + " R$ " +
                   row["vlsaldo"];
        }};
    Variant v = parts.variant(empresa, std::move(query));
    v.clearing = clearing();
    v.drawnIds = DrawnIds{"shcontabil.tbsaldocontacontabil", "idsaldocontacontabil"};
    v.afterCleanLoad = [](RunContext& ctx) {
        openOnClient(ctx, "SELECT * FROM shcontabil.fnloadtbtransferenciafinanceira(" +
                              ctx.settings.ano + "," + ctx.settings.mes + ");");
    };
    return v;
}

// IPM: entry type 98 is the opening, 99 the closing; the other entries by month.
Variant ipm() {
    return variant(2, [](const RunSettings& s) {
        const std::string& a = s.ano;
        auto part = [&](const std::string& period, const std::string& condition) {
            return "select   la.loaano as cdanoexercicio,   la.clicodigo as cdunidadegestora,   "
                   "rpad(cast(la.plncodigo as varchar), 19, '0') as cdcontacontabil,   " +
                   period +
                   ",   sum(la.lanvalor) as vlsaldo from   wpm.tblancamento la where   "
                   "la.loaano = " +
                   a + " and   " + condition + " group by   1,2,3,4 ";
        };
        std::string sql;
        if (firstMonth(s))
            sql = part("0 as cdmesreferencia", "la.tlccodigo = 98") + "union ";
        sql += part("13 as cdmesreferencia", "la.tlccodigo = 99") + "union " +
               part("extract(month from la.landata) as cdmesreferencia",
                    "la.tlccodigo <> 98 and   la.tlccodigo <> 99 and   extract(month from "
                    "la.landata) >= " +
                        s.mes) +
               "order by   1,2,3";
        return sql;
    });
}

// Betha Sapo: initial entries other than "F" are the opening, "F" the closing entries; credits
// count negative.
Variant betha() {
    return variant(3, [](const RunSettings& s) {
        const std::string& a = s.ano;
        auto part = [&](const std::string& period, const std::string& condition,
                        const std::string& group) {
            return "SELECT   lc.ano_exerc AS cdanoexercicio,   lc.i_entidades AS "
                   "cdunidadegestora,   ct.mascara AS cdcontacontabil,   " +
                   period +
                   " AS cdmesreferencia,   SUM(CASE lc.tipo_lancamento WHEN 'D' THEN "
                   "lc.valor_lancamento WHEN 'C' THEN lc.valor_lancamento * -1 ELSE 0 END) AS "
                   "vlsaldo FROM   sapo.lancamentos lc LEFT JOIN   sapo.contas ct ON   "
                   "ct.i_entidades = lc.i_entidades AND   ct.i_contas = lc.i_contas WHERE   "
                   "lc.ano_exerc = " +
                   a + " AND   " + condition +
                   " GROUP BY   lc.ano_exerc,   lc.i_entidades,   "
                   "ct.mascara" +
                   group + " ";
        };
        std::string sql;
        if (firstMonth(s))
            sql = part("0", "lc.lanc_inicial IS NOT NULL AND   lc.lanc_inicial <> 'F'", "") +
                  "UNION ";
        sql +=
            part("13", "lc.lanc_inicial = 'F'", "") + "UNION " +
            part("lc.mes_lancamento", "lc.lanc_inicial IS NULL AND   lc.mes_lancamento >= " + s.mes,
                 ",   lc.mes_lancamento") +
            "ORDER BY   1,2,3";
        return sql;
    });
}

// Pronim: every period the view holds, whatever the start month; zero balances left out. A
// failed clearing does not stop the load (the item still fails and is rolled back). Every row
// read is written: the periods the clearing kept come back as present, and a client that lacks
// them gets them.
Variant pronim() {
    Variant v = variant(4, [](const RunSettings&) {
        return "SELECT    sl.cdunidadegestora,   sl.cdmesreferencia,   sl.cdcontacontabil,   "
               "sl.vlsaldo FROM (   SELECT     cdUnidadeGestora AS cdunidadegestora,     "
               "dtMesMovimento AS cdmesreferencia,      REPLACE(cdNivelContabil,'.','') AS "
               "cdcontacontabil,     sum(vlDebitoBruto - vlDebitoEstorno) - sum(vlCreditoBruto - "
               "vlCreditoEstorno) AS vlsaldo    FROM     dbo.DATAVIEW_SALDO_CONTA_CONTABIL   GROUP "
               "BY     cdUnidadeGestora,     dtMesMovimento,      cdNivelContabil   ) AS sl     "
               "WHERE   sl.vlsaldo <> 0 ORDER BY   1,2,3 ";
    });
    v.errorPrefix = "Erro ao sincronizar os Saldos das Contas Contábeis. ";
    v.switchDatabase = "";
    v.clearing->loadAfterFailure = true;
    return v;
}

// Elotech: the opening is the previous year's balance of the posting accounts; the months come
// from the monthly ledger, one record per account and month.
Variant elotech() {
    return variant(5, [](const RunSettings& s) {
        const std::string& a = s.ano;
        std::string sql;
        if (firstMonth(s)) {
            sql =
                "SELECT   pc.entidade AS cdunidadegestora,   RPAD(pc.conta, 19 , '0') AS "
                "cdcontacontabil,   0 AS cdmesreferencia,   "
                "CAST(SUM(pc.saldoexercicioanterior) AS NUMERIC(19, 2)) AS vlsaldo FROM   "
                "siscop.planocontacorrente pc LEFT JOIN   siscop.plano pl ON   pl.entidade = "
                "pc.entidade AND   pl.exercicio = pc.exercicio AND   pl.conta = pc.conta WHERE  "
                " pc.exercicio = " +
                a +
                " AND   pl.saldoexercicioanterior <> 0 AND   pl.movsn = 'S' GROUP BY   "
                "pc.entidade,   pc.conta UNION ALL ";
        }
        sql +=
            "SELECT   pm.entidade AS cdunidadegestora,   rpad(pm.conta, 19, '0') AS "
            "cdcontacontabil,   pm.mes AS cdmesreferencia,   cast ((pm.valordebito - "
            "pm.valorcredito) as numeric(19,2)) AS vlsaldo FROM   siscop.planomensal pm LEFT "
            "JOIN   siscop.plano pl ON   pl.entidade = pm.entidade and   pl.exercicio = "
            "pm.exercicio and   pl.conta = pm.conta WHERE   pm.exercicio = " +
            a + " AND   pm.mes >= " + s.mes +
            " AND   pl.movsn = 'S' AND   pm.valordebito - pm.valorcredito  <> 0 ORDER BY   "
            "1,2,3,4";
        return sql;
    });
}

// e-Pública: movement type 0 is the opening, 1 the months; credits count negative. "PE" reads
// every month of the year and takes the year from the movement (the months the clearing kept
// are written too and come back as present); the other states take it from the control's
// account link and read the months from the start month.
const char* const kPublicaAmount =
    "SUM(CASE WHEN cl.tp_lancamento = 0 THEN cl.vl_lancamento ELSE cl.vl_lancamento * -1 END) "
    "AS vlsaldo ";

std::string publicaPe(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   "
               "CONCAT(pl.cd_conta_plano,'0000') AS cdcontacontabil,   " +
               period + " AS cdmesreferencia,   " + kPublicaAmount +
               "FROM   contabil_movimento cm LEFT JOIN   exercicio ex ON   ex.id_exercicio = "
               "cm.exercicio_id_exercicio INNER JOIN   contabil_lancamento cl ON   "
               "cl.contabil_movimento_id = cm.id_contabil_movimento INNER JOIN   movimento mv ON   "
               "mv.id_movimento = cm.movimento_id_movimento INNER JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   "
               "conta_plano "
               "pl ON   pl.id_conta_plano = ct.plano_id_conta_plano INNER JOIN   unidade_gestora "
               "ug "
               "ON   ug.id_unidade_gestora = cm.unidade_id_unidade_gestora WHERE   ex.nr_ano = " +
               s.ano + " AND   " + condition + " GROUP BY   1,2,3 ";
    };
    std::string sql;
    if (firstMonth(s))
        sql = part("0", "cl.tp_movimento = 0") + "UNION ";
    return sql + part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)", "cl.tp_movimento = 1") +
           "ORDER BY   1,2";
}

std::string publicaOther(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   "
               "CONCAT(pl.cd_conta_plano,'0000') AS cdcontacontabil,   " +
               period + " AS cdmesreferencia,   " + kPublicaAmount +
               "FROM   contabil_lancamento cl INNER JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   "
               "contabil_controle_conta cc ON   cc.controle_id_contabil_controle = "
               "ct.id_contabil_controle INNER JOIN   exercicio ex ON   ex.id_exercicio = "
               "cc.exercicio_id_exercicio INNER JOIN   conta_plano pl ON   pl.id_conta_plano = "
               "ct.plano_id_conta_plano LEFT JOIN   contabil_movimento cm ON   "
               "cm.id_contabil_movimento = cl.contabil_movimento_id LEFT JOIN   unidade_gestora ug "
               "ON   ug.id_unidade_gestora = cm.unidade_id_unidade_gestora WHERE   ex.nr_ano = " +
               s.ano + " AND   " + condition + " GROUP BY   1,2,3 ";
    };
    std::string sql;
    if (firstMonth(s)) {
        sql = part("0",
                   "cl.tp_movimento = 0 AND   (cm.dt_contabil_movimento IS NULL OR "
                   "EXTRACT(YEAR FROM cm.dt_contabil_movimento) = " +
                       s.ano + ")") +
              "UNION ";
    }
    return sql +
           part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)",
                "cl.tp_movimento = 1 AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) >= " +
                    s.mes + " AND   EXTRACT(YEAR FROM cm.dt_contabil_movimento) = " + s.ano) +
           "ORDER BY   1,2";
}

Variant publica() {
    return variant(
        6, [](const RunSettings& s) { return s.estado == "PE" ? publicaPe(s) : publicaOther(s); });
}

// Equiplano: each entry counts positive on its debit account and negative on its credit
// account; the two sides of one account and period are summed into one row.
Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        const std::string& a = s.ano;
        auto side = [&](const std::string& account, const std::string& amount,
                        const std::string& period, const std::string& condition) {
            return "SELECT   LC.EXERCICIO AS CDANOEXERCICIO,   LC.CODENTIDADE AS "
                   "CDUNIDADEGESTORA,   " +
                   period + " AS CDMESREFERENCIA,   PC.CODCONTACONTABIL AS CDCONTACONTABIL,   " +
                   amount +
                   " AS VALOR FROM   SCP55_LCTOCONTABIL LC INNER JOIN   SCP55_CONTACONTABIL PC "
                   "ON   PC.IDCONTACONTABIL = LC." +
                   account + " WHERE   LC.EXERCICIO = " + a + " AND   lc.RECORDSTATUS = 2 AND   " +
                   condition + " GROUP BY   1,2,3,4 ";
        };
        auto part = [&](const std::string& period, const std::string& condition) {
            return side("IDCONTACONTABIL_D", "SUM(LC.VALOR)", period, condition) + "UNION ALL " +
                   side("IDCONTACONTABIL_C", "SUM((LC.VALOR *-1))", period, condition);
        };
        std::string parts;
        if (firstMonth(s))
            parts = part("0", "LC.IDTIPOMOVIMCONTABIL = 1") + "UNION ALL ";
        parts += part("EXTRACT(MONTH FROM LC.DTLANCAMENTO)",
                      "LC.IDTIPOMOVIMCONTABIL IN (2,3) AND   EXTRACT(MONTH FROM LC.DTLANCAMENTO) "
                      ">= " +
                          s.mes);
        return "SELECT   SL.CDANOEXERCICIO,   SL.CDUNIDADEGESTORA,   SL.CDMESREFERENCIA,   "
               "SL.CDCONTACONTABIL,   SUM(SL.VALOR) AS VLSALDO FROM (" +
               parts + ") SL GROUP BY   1,2,3,4 ORDER BY   1,2,3,4";
    });
}

}  // namespace

const Unit& UniSalContab() {
    static const Unit unit{"UniSalContab",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
