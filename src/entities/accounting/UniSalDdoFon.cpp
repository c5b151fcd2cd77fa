// DDO balances by resource source (saldo das DDOs por fonte de recurso): the net movement of
// the DDO accounts (2188...) per managing unit, resource link and period of the year, the
// liability-side companion of the availability. The periods from the start month on are
// replaced (start month 1: the whole year). Pronim and Elotech offer none.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/RowSums.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Saldo das Ddos por Fonte...";
const char* const kPrefix = "Erro ao sincronizar o Saldo das Ddos por Fonte. ";

// Unit and link found inside the insert; one not registered gives a NULL reference. The new
// id ($6) drawn by the frame after the clearing.
const char* const kInsert =
    "INSERT INTO shcontabil.tbsaldoddovinculorecurso (idsaldoddovinculorecurso, "
    "idunidadegestora, idvinculorecurso, cdanoexercicio, cdmesreferencia, vlsaldo) VALUES "
    "($6, (select idunidadegestora from "
    "shcontabil.tbunidadegestora where cdunidadegestora = $1), (select idvinculorecurso from "
    "shcontabil.tbvinculorecurso where cdanoexercicio = $2 and cdvinculorecurso = $3), $2, $4, "
    "$5)";

// Start month 1: the whole year with the opening; otherwise the periods from the start month.
Clearing clearing() {
    return Clearing{
        "Erro ao limpar os Saldo das Ddos por Fonte. ", {[](const RunSettings& s) {
            return "DELETE FROM   shcontabil.tbsaldoddovinculorecurso WHERE   "
                   "cdanoexercicio = " +
                   s.ano + " and   case     when " + s.mes +
                   " = 1 then cdmesreferencia >= 0     else cdmesreferencia >= " + s.mes + "   end";
        }}};
}

Variant variant(int empresa, SqlText query) {
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = std::move(query);
    v.clearing = clearing();
    v.statement = kInsert;
    v.drawnIds = DrawnIds{"shcontabil.tbsaldoddovinculorecurso", "idsaldoddovinculorecurso"};
    v.params = {ValorOuNull(colText("cdunidadegestora")), anoSincronizacao(),
                ValorOuNull(colText("cdvinculorecurso")), colText("cdmesreferencia"),
                FormataNumeroSql(colText("vlsaldo"))};
    v.rowCaption = [](const SourceRow& row) {
        return row["cdvinculorecurso"] + " - " + row["cdmesreferencia"] + " R$ " + row["vlsaldo"];
    };
    return v;
}

Variant logOnly(int empresa, std::string line) {
    return logOnlyVariant(empresa, kCaption, std::move(line));
}

// IPM: entries without a link count under link 1000080.
Variant ipm() {
    return variant(2, [](const RunSettings& s) {
        return "select   la.clicodigo as cdunidadegestora,   coalesce(la.vincodigo, 1000080) as "
               "cdvinculorecurso,   la.loaano as cdanoexercicio,   extract(month from la.landata) "
               "as cdmesreferencia,   sum(la.lanvalor) as vlsaldo from   wpm.tblancamento la "
               "where   la.loaano = " +
               s.ano +
               " and   cast(la.plncodigo as varchar) like '2188%' and   extract(month from "
               "la.landata) >= " +
               s.mes + " group by   1,2,3,4 order by   1,2,3,4";
    });
}

// Betha Sapo: credits negative; a unit and link whose month nets to zero gives no row. The link
// code is built as the links item builds it.
Variant betha() {
    return variant(3, [](const RunSettings& s) {
        return "SELECT   lc.i_entidades AS cdunidadegestora,   CAST((vr.grupo||CASE "
               "char_length(vr.i_especificacao_tce) WHEN 1 THEN CAST('0'||vr.i_especificacao_tce "
               "AS VARCHAR) ELSE CAST(vr.i_especificacao_tce AS VARCHAR) END||replicate('0', (4 - "
               "char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
               "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec) AS bigint) AS "
               "cdvinculorecurso,   lc.ano_exerc AS cdanoexercicio,   month(lc.data_lancamento) "
               "AS cdmesreferencia,   SUM(CASE WHEN lc.tipo_lancamento = 'C' THEN "
               "lc.valor_lancamento * -1 ELSE lc.valor_lancamento END) AS vlsaldo FROM   "
               "sapo.lancamentos lc INNER JOIN   sapo.contas ct ON   ct.i_entidades = "
               "lc.i_entidades AND   ct.i_contas = lc.i_contas LEFT JOIN   "
               "sapo.relac_especif_recursos vr ON   vr.ano_exerc = lc.ano_exerc AND   "
               "vr.i_entidades = lc.i_entidades AND   vr.i_recursos = lc.i_recursos LEFT JOIN   "
               "sapo.detalhe_especif_rec dr ON   dr.ano_exerc = lc.ano_exerc AND   "
               "dr.i_entidades = lc.i_entidades AND   dr.i_detalhe_especif_rec = "
               "lc.i_detalhe_especif_rec WHERE   lc.ano_exerc = " +
               s.ano +
               " AND   ct.mascara LIKE '2188%' AND   month(lc.data_lancamento) >= " + s.mes +
               " GROUP BY   lc.i_entidades,   vr.i_recursos,   vr.grupo,   "
               "vr.i_especificacao_tce,   dr.i_detalhe_especif_rec,   lc.ano_exerc,   "
               "month(lc.data_lancamento) HAVING   SUM(CASE WHEN lc.tipo_lancamento = 'C' THEN "
               "lc.valor_lancamento * -1 ELSE lc.valor_lancamento END) <> 0 ORDER BY   1,2,4";
    });
}

// e-Pública: the DDO postings, debits positive, the opening movement (40) with the signs
// turned. PE and RN give the opening's month as its period; the other states read it as
// period 0, and only from start month 1. Neither knows the start month for the months: the
// periods the clearing kept are dropped before the insert.
std::string publicaPe(const RunSettings& s) {
    return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   fr.cd_fonte_recurso AS "
           "cdvinculorecurso,   EXTRACT(MONTH FROM cm.dt_contabil_movimento) AS "
           "cdmesreferencia,   SUM(CASE WHEN mv.tp_movimento <> 40 THEN CASE WHEN "
           "cl.tp_lancamento = 0 THEN cl.vl_lancamento ELSE cl.vl_lancamento * -1 END ELSE CASE "
           "WHEN cl.tp_lancamento = 0 THEN cl.vl_lancamento * -1 ELSE cl.vl_lancamento END END) "
           "AS vlsaldo FROM   contabil_lancamento cl INNER JOIN   contabil_movimento cm ON   "
           "cm.id_contabil_movimento = cl.contabil_movimento_id INNER JOIN   exercicio ex ON   "
           "ex.id_exercicio = cm.exercicio_id_exercicio INNER JOIN   movimento mv ON   "
           "mv.id_movimento = cm.movimento_id_movimento INNER JOIN   contabil_controle ct ON   "
           "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   conta_plano "
           "pl ON   pl.id_conta_plano = ct.plano_id_conta_plano INNER JOIN   "
           "contabil_controle_conta cc ON   cc.controle_id_contabil_controle = "
           "ct.id_contabil_controle AND   cc.exercicio_id_exercicio = ex.id_exercicio INNER JOIN "
           "  fonte_recurso fr ON   fr.id_fonte_recurso = cc.fonte_id_fonte_recurso INNER JOIN   "
           "unidade_gestora ug ON   ug.id_unidade_gestora = mv.unidade_gestora_id WHERE   "
           "ex.nr_ano = " +
           s.ano +
           " AND   cl.tp_lancamento < 2 AND   pl.cd_conta_plano LIKE '2188%' GROUP BY   1,2,3 "
           "ORDER BY   2,1,3";
}

std::string publicaOther(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   fr.cd_fonte_recurso AS "
               "cdvinculorecurso,   " +
               period +
               " AS cdmesreferencia,   SUM(CASE WHEN cl.tp_lancamento = 0 THEN cl.vl_lancamento "
               "ELSE cl.vl_lancamento * -1 END) AS vlsaldo FROM   contabil_lancamento cl LEFT "
               "JOIN   contabil_movimento cm ON   cm.id_contabil_movimento = "
               "cl.contabil_movimento_id LEFT JOIN   movimento mv ON   mv.id_movimento = "
               "cm.movimento_id_movimento LEFT JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cl.controle_id_contabil_controle LEFT JOIN   "
               "conta_plano pl ON   pl.id_conta_plano = ct.plano_id_conta_plano LEFT JOIN   "
               "contabil_controle_conta cc ON   cc.controle_id_contabil_controle = "
               "ct.id_contabil_controle AND   cc.exercicio_id_exercicio = "
               "cm.exercicio_id_exercicio LEFT JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = "
               "cc.fonte_id_fonte_recurso LEFT JOIN   unidade_gestora ug ON   "
               "ug.id_unidade_gestora = mv.unidade_gestora_id WHERE   cl.tp_lancamento < 2 AND   "
               "pl.cd_conta_plano LIKE '2188%' AND   EXTRACT(YEAR FROM cm.dt_contabil_movimento) "
               "= " +
               s.ano + " AND   " + condition + " GROUP BY   1,2,3 ";
    };
    std::string sql;
    if (std::stoi(s.mes) == 1) {
        sql = part("0",
                   "mv.tp_movimento = 40 AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) = 1") +
              "UNION ";
    }
    return sql +
           part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)",
                "mv.tp_movimento <> 40 AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) >= 1") +
           "ORDER BY   2,1,3";
}

Variant publica() {
    Variant v = variant(6, [](const RunSettings& s) {
        return s.estado == "PE" || s.estado == "RN" ? publicaPe(s) : publicaOther(s);
    });
    v.reshape = [](const db::ResultSet& rows, RunContext& ctx) {
        return sumPerKey(rows, {"vlsaldo"}, "cdmesreferencia", firstClearedPeriod(ctx.settings));
    };
    return v;
}

// Pronim switches back to the configured database first; Elotech does not.
Variant pronim() {
    Variant v = logOnly(
        4, "Busca de Saldo das Ddos por Fonte não desenvolvida para o sistema GovBr - Pronim!!!");
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    return logOnly(5,
                   "Busca de Saldo das Ddos por Fonte não desenvolvida para o sistema Elotech - "
                   "Gestão Pública!!!");
}

}  // namespace

const Unit& UniSalDdoFon() {
    static const Unit unit{"UniSalDdoFon", {ipm(), betha(), pronim(), elotech(), publica()}};
    return unit;
}

}  // namespace orvane::entities
