// Expense execution (execução da despesa): per appropriation, month and analytic account, the
// amounts committed, liquidated and paid, each net of its reversals. The months from the start
// month to the end of the year are replaced on every run; the per-appropriation view of
// budgeted and executed expense is refreshed at the end, also when the clearing failed.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/expense/AppropriationQueries.h"
#include "entities/expense/ExpenseExecutionQueries.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;
using namespace orvane::entities::expense;

namespace {

// The appropriation is found by its nine codes, as the forecast finds it: a code the
// appropriation lacks (no resource link) is NULL on both sides and still matches.
const char* const kInsert =
    "INSERT INTO shcontabil.tbdespesaexecutada (iddespesaexecutada, iddespesa, cdmesexecucao, "
    "idcontadespesaanalitica, vlempenhado, vlliquidado, vlpago) VALUES ((select "
    "coalesce(max(iddespesaexecutada)+1,1) from shcontabil.tbdespesaexecutada), (SELECT "
    "iddespesa FROM shcontabil.vwdespesa WHERE cdanoexercicio = $1 AND cdunidadegestora IS NOT "
    "DISTINCT FROM $2 AND cdorgao IS NOT DISTINCT FROM $3 AND cdunidade IS NOT DISTINCT FROM $4 "
    "AND cdfuncao IS NOT DISTINCT FROM $5 AND cdsubfuncao IS NOT DISTINCT FROM $6 AND cdprograma "
    "IS NOT DISTINCT FROM $7 AND cdprojetoatividade IS NOT DISTINCT FROM $8 AND cdcontadespesa "
    "IS NOT DISTINCT FROM $9 AND cdvinculorecurso IS NOT DISTINCT FROM $10), $11, (SELECT "
    "idplanodespesa FROM shcontabil.tbplanodespesa WHERE cdanoexercicio = $1 AND cdcontadespesa "
    "= $12), $13, $14, $15)";

std::string clearing(const RunSettings& s) {
    return "DELETE FROM   shcontabil.tbdespesaexecutada dx WHERE   dx.cdmesexecucao >= " + s.mes +
           " AND   dx.iddespesa in (     SELECT       de.iddespesa     FROM       "
           "shcontabil.tbdespesa de     WHERE       de.cdanoexercicio = " +
           s.ano + "   )";
}

Variant variant(int empresa, SqlText query) {
    std::vector<Expr> params{anoSincronizacao()};
    for (const std::string& code : appropriationCodes())
        params.push_back(ValorOuNull(col(code)));
    params.push_back(ValorOuNull(col("cdmesexecucao")));
    params.push_back(ValorOuNull(col("cdcontadespesaanalitica")));
    for (const char* amount : {"vlempenhado", "vlliquidado", "vlpago"})
        params.push_back(FormataNumeroSql(col(amount)));
    UnitParts parts{
        .caption = "Sincronizando Execução da Despesa...",
        .errorPrefix = "Erro ao sincronizar as Execução da Despesa. ",
        .statement = kInsert,
        .params = std::move(params),
        .rowCaption =
            [](const SourceRow& row) {
                return appropriationCaption(row) + " - R$ " + row["vlempenhado"];
            },
    };
    Variant v = parts.variant(empresa, std::move(query));
    // A failed clearing skips the load, yet the view is still refreshed.
    v.clearing = Clearing{"Erro ao limpar a Execução da Despesa. ", {clearing}};
    v.afterItem = refreshExpenseView;
    return v;
}

// IPM: one branch per movement kind, each summed per managing unit, month, appropriation number
// and the commitment's account; reversals subtracted outside.
std::string ipmBranch(const std::string& unit, const std::string& date, const std::string& sum,
                      int amountColumn, const std::string& from, const std::string& filters,
                      const RunSettings& s) {
    static const char* const kAmounts[] = {"vlempenhado", "vlempenhado_estorno",
                                           "vlliquidado", "vlliquidado_estorno",
                                           "vlpago",      "vlpago_estorno"};
    std::string amounts;
    for (int i = 0; i < 6; ++i)
        amounts += std::string(",     ") + (i == amountColumn ? sum : "0") + " as " + kAmounts[i];
    return "select     " + unit + " as cdunidadegestora,     extract(month from " + date +
           ") as cdmesexecucao,     em.dotcodigo as cddotacao,     rpad(cast(em.plncodigo as "
           "varchar), 19, '0') as cdcontadespesaanalitica" +
           amounts + "   from     " + from + "   where     " + filters +
           " and     extract(month from " + date + ") >= '" + s.mes + "'   group by     1,2,3,4 ";
}

std::string ipmQuery(const RunSettings& s) {
    const std::string& y = s.ano;
    const std::string commitmentOfLiquidation =
        " left join     weo.tbempenho em   on     em.clicodigo = lq.clicodigo and     em.loaano "
        "= lq.loaano and     em.empnro = lq.empnro and     em.empsub = lq.empsub";
    const std::string liquidationOfPayment =
        " left join     weo.tbliquidacao lq   on     lq.clicodigo = pg.clicodigo and     "
        "lq.loaano = pg.loaano and     lq.liqtipo = pg.liqtipo and     lq.liqsequencia = "
        "pg.liqsequencia and     lq.loaanoemp = pg.loaanoliq";
    const std::string branches[] = {
        ipmBranch("em.clicodigo", "em.empdataemissao", "sum(em.empvalor)", 0, "weo.tbempenho em",
                  "em.loaano = " + y + " and     em.empespecie in (1,2,3)", s),
        ipmBranch("es.clicodigo", "es.estdata", "sum(es.estvalor)", 1,
                  "weo.tbempenhoest es   left join     weo.tbempenho em   on     em.clicodigo = "
                  "es.clicodigo and     em.loaano = es.loaano and     em.empnro = es.empnro "
                  "and     em.empsub = es.empsub",
                  "es.loaano = " + y + " and     es.loaanoemp = " + y +
                      " and     em.empespecie in (1,2,3)",
                  s),
        ipmBranch("em.clicodigo", "lq.liqdata", "sum(lq.liqvalor)", 2,
                  "weo.tbliquidacao lq  " + commitmentOfLiquidation,
                  "lq.loaano = " + y + " and     lq.loaanoemp = " + y + " and     lq.liqtipo = 1",
                  s),
        ipmBranch("em.clicodigo", "el.lesdata", "sum(lesvalor)", 3,
                  "weo.tbliquidacaoest el   left join     weo.tbliquidacao lq   on     "
                  "lq.clicodigo = el.clicodigo and     lq.loaano = el.loaano and     lq.liqtipo = "
                  "el.liqtipo and     lq.loaanoemp = el.loaanoliq and     lq.liqsequencia = "
                  "el.liqsequencia  " +
                      commitmentOfLiquidation,
                  "el.loaano = " + y + " and     el.loaanoliq = " + y + " and     el.liqtipo = 1",
                  s),
        ipmBranch("em.clicodigo", "pg.pagdata", "sum(pg.pagvalor)", 4,
                  "wfc.tbpagamento pg  " + liquidationOfPayment + "  " + commitmentOfLiquidation,
                  "pg.loaano = " + y + " and     pg.loaanoliq = " + y, s),
        ipmBranch("em.clicodigo", "ep.petdata", "sum(ep.petvalor)", 5,
                  "wfc.tbpagamentoest ep   left join     wfc.tbpagamento pg   on     "
                  "pg.clicodigo = ep.clicodigo and     pg.loaano = ep.loaano and     "
                  "pg.pagtipoemp = ep.pagtipoemp and     pg.pagnumero = ep.pagnumero  " +
                      liquidationOfPayment + "  " + commitmentOfLiquidation,
                  "ep.loaano = " + y + " and     ep.pagtipoemp in (1,4)", s),
    };
    std::string inner;
    for (const std::string& b : branches)
        inner += (inner.empty() ? "" : "   union   ") + b;
    return "select   " + y +
           " as cdanoexercicio,   dp.cdunidadegestora,   dp.cdmesexecucao,   dp.cddotacao,   "
           "dp.cdcontadespesaanalitica,   dt.orgcodigo as cdorgao,   dt.undcodigo as "
           "cdunidade,   dt.tfccodigo as cdfuncao,   dt.tsfcodigo as cdsubfuncao,   "
           "dt.pgrcodigo as cdprograma,   dt.acocodigo as cdprojetoatividade,   "
           "rpad(cast(dt.plncodigo as varchar), 19, '0') as cdcontadespesa,   CASE WHEN "
           "dt.loaano <> dt.loaanovinculo THEN (SELECT vincodigo FROM wpl.tbvinculodotacao vd "
           "WHERE loaanodotacao = dt.loaano AND vd.loaanovinculo = vd.loaanodotacao AND "
           "vd.dotcodigo = dt.dotcodigo) ELSE dt.vincodigo END as cdvinculorecurso,   "
           "sum(vlempenhado) - sum(coalesce(vlempenhado_estorno,0.00)) as vlempenhado,   "
           "sum(vlliquidado) - sum(coalesce(vlliquidado_estorno,0.00)) as vlliquidado,   "
           "sum(vlpago) - sum(coalesce(vlpago_estorno,0.00)) as vlpago from   (   " +
           inner + "  ) dp inner join   wpl.tbdotacao dt on   dt.loaano = " + y +
           " and   dt.dotcodigo = cddotacao and   dt.clicodigo = cdunidadegestora group by   "
           "1,2,3,4,5,6,7,8,9,10,11,12,13 order by   1,2,3,4,5,6,7,8,9,10,11,12,13";
}

Variant ipm() {
    return variant(2, ipmQuery);
}

// Pronim: the balance view, already net, on the configured database. Every year the database
// holds is read and written under the synchronization year.
Variant pronim() {
    Variant v = variant(4, [](const RunSettings& s) {
        return "select   cdunidadegestora,   cdanoexercicio,   cdmesexecucao,   cdorgao,   "
               "cdunidade,   cdfuncao,   cdsubfuncao,   cdprograma,   cdprojetoatividade,   "
               "cdcontadespesa as cdcontadespesaanalitica,   "
               "substring(cdcontadespesa,0,6)+'00000000000000' as cdcontadespesa,   "
               "cdvinculorecurso,   sum(vlempenhado) as vlempenhado,   sum(vlliquidado) as "
               "vlliquidado,   sum(vlpago) as vlpago from   (   select     de.cdUnidadeGestora "
               "as cdunidadegestora,     DATEPART(year, de.dtmovimento) as cdanoexercicio,     "
               "DATEPART(month, de.dtmovimento) as cdmesexecucao,     dp.cdOrgao as cdorgao,     "
               "dp.cdUnidade as cdunidade,     dp.cdFuncao as cdfuncao,     dp.cdPrograma as "
               "cdsubfuncao,     dp.cdSubprograma as cdprograma,     "
               "convert(varchar,cdDestino)+right(replicate('0',3)+convert(varchar,"
               "cdProjetoAtividade),3) as cdprojetoatividade,     "
               "'3'+REPLACE(de.cdNaturezaDespesa,'.','')+'000000' as cdcontadespesa,     "
               "dp.cdFonteRecurso as cdvinculorecurso,     sum(de.vlEmpenhadoBruto - "
               "de.vlAnulado + de.vlEstornoAnulado) as vlempenhado,     sum(de.vlLiquidado - "
               "de.vlEstornoLiquidado) as vlliquidado,     sum(de.vlPago - de.vlEstornoPago) as "
               "vlpago   from     DATAVIEW_SALDO_DESPESA_DESPESA_SECUNDARIA de   left join     "
               "DATAVIEW_DESPESA_DESPESASECUNDARIA dp   on     dp.cdUnidadeGestora = "
               "de.cdUnidadeGestora and     dp.cdDespesa = de.cdDespesa   where     "
               "de.nrEmpenho <> 0   group by     de.cdUnidadeGestora,     de.dtmovimento,     "
               "dp.cdOrgao,     dp.cdUnidade,     dp.cdFuncao,     dp.cdPrograma,     "
               "dp.cdSubprograma,     dp.cdDestino,     dp.cdProjetoAtividade,     "
               "de.cdNaturezaDespesa,     dp.cdFonteRecurso   ) dc where   dc.cdmesexecucao >= " +
               QuotedStr(s.mes) +
               " group by   cdunidadegestora,   cdanoexercicio,   cdmesexecucao,   cdorgao,   "
               "cdunidade,   cdfuncao,   cdsubfuncao,   cdprograma,   cdprojetoatividade,   "
               "cdcontadespesa,   cdvinculorecurso order by   1,2,3,4,5,6,7,8,9,10,11,12";
    });
    v.switchDatabase = "";
    return v;
}

// Elotech: the commitment ledger cards, already net; the program classification cut in the
// dialect of the source kind. The first failed row ends the item, without the refresh.
Variant elotech() {
    Variant v = variant(5, [](const RunSettings& s) {
        const std::string account = "'3'||em.despesa||'000000000000'";
        const std::string analytic = "'3'||em.despesa||desdobradesp||subdesdobramento||'00000000'";
        return "select   fe.entidade as cdunidadegestora,   fe.exercicio as cdanoexercicio,   "
               "extract(month from fe.data) as cdmesexecucao,   " +
               elotechProgramCodes(s, "em.programatica") + ",   " + account +
               " as cdcontadespesa,   " + analytic +
               " as cdcontadespesaanalitica,   em.fonterecurso as cdvinculorecurso,   "
               "sum(coalesce(fe.valor,0) - coalesce(fe.valoranulacoes,0) + "
               "coalesce(fe.valorestanulacoes,0)) as vlempenhado,   "
               "sum(coalesce(fe.valorliquidacoes,0) - coalesce(fe.valorestliquidacoes,0)) as "
               "vlliquidado,   sum(coalesce(fe.valorretencoes,0) + coalesce(fe.valorpagamento,0) "
               "- coalesce(fe.valorestpagamento,0)) as vlpago from   siscop.fichaempenho fe left "
               "join   siscop.empenho em on   em.entidade = fe.entidade and   em.exercicio = "
               "fe.exercicio and   em.empenho = fe.empenho where   fe.exercicio = " +
               s.ano + " and   extract(month from fe.data) >= " + QuotedStr(s.mes) +
               " and   extract(year from fe.data) = " + s.ano + " group by   " +
               (elotechOracle(s) ? "fe.entidade, fe.exercicio, extract(month from fe.data), " +
                                       elotechProgramGrouping("em.programatica") + ", " + account +
                                       ", " + analytic + ", em.fonterecurso"
                                 : std::string("1,2,3,4,5,6,7,8,9,10,11,12")) +
               " order by   1,2,3,4,5,6,7,8,9,10,11,12";
    });
    v.stopAtFirstFailure = true;
    return v;
}

}  // namespace

const Unit& UniExeDespes() {
    static const Unit unit{"UniExeDespes", {ipm(), pronim(), elotech()}};
    return unit;
}

}  // namespace orvane::entities
