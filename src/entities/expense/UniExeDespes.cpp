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

// The new id ($16) drawn by the frame after the clearing.
const std::string kInsert =
    "INSERT INTO shcontabil.tbdespesaexecutada (iddespesaexecutada, iddespesa, cdmesexecucao, "
    "idcontadespesaanalitica, vlempenhado, vlliquidado, vlpago) VALUES ($16, " +
    std::string(kAppropriationByCodes) +
    ", $11, (SELECT idplanodespesa FROM shcontabil.tbplanodespesa WHERE cdanoexercicio = $1 AND "
    "cdcontadespesa = $12), $13, $14, $15)";

// The delete starts at the same month (`s.mes`) that the source queries filter on, and the two
// must stay in step. If a query read an earlier month than the delete removes, its rows would be
// stored twice on the next run; if it read later ones only, the months between would stay empty.
std::string clearing(const RunSettings& s) {
    return monthWindowDelete("shcontabil.tbdespesaexecutada", "dx", "cdmesexecucao", s);
}

// Builds what the six sources have in common, so that a source only has to supply a query
// returning the expected column names. A source with special needs, such as stopping at the first
// failure, changes the returned Variant afterwards; a default changed here reaches all six.
Variant variant(int empresa, SqlText query) {
    // The vector is positional and its order is that of the placeholders in `kInsert`. The month
    // pushed next is $11, so `appropriationParams` has to fill exactly $1 to $10; one expression
    // more or less there would shift the month, the account and the amounts into each other's
    // columns.
    std::vector<Expr> params = appropriationParams();
    params.push_back(ValorOuNull(colText("cdmesexecucao")));
    // This is $12, a code and not an id. `kInsert` looks it up in tbplanodespesa by equality
    // within the year in $1, so it must match the stored code digit for digit, trailing zeros
    // included. A code not found there makes the subquery yield NULL, and two matches make the
    // statement fail.
    params.push_back(ValorOuNull(colText("cdcontadespesaanalitica")));
    // These become $13, $14 and $15 and follow the column order vlempenhado, vlliquidado, vlpago
    // in `kInsert`. The names are also the aliases that every source query must give its net
    // amounts.
    for (const char* amount : {"vlempenhado", "vlliquidado", "vlpago"})
        params.push_back(FormataNumeroSql(colText(amount)));
    UnitParts parts{
        .caption = "Sincronizando Execução da Despesa...",
        .errorPrefix = "Erro ao sincronizar as Execução da Despesa. ",
        .statement = kInsert,
        .params = std::move(params),
        .rowCaption =
            [](const SourceRow& row) {
                // Only the committed amount is shown. A row that holds nothing but a payment of an
                // earlier commitment therefore appears with a zero amount although it does carry a
                // value.
                return appropriationCaption(row) + " - R$ " + row["vlempenhado"];
            },
    };
    Variant v = parts.variant(empresa, std::move(query));
    // A failed clearing skips the load, yet the view is still refreshed.
    v.clearing = Clearing{"Erro ao limpar a Execução da Despesa. ", {clearing}};
    // This supplies $16, the last placeholder, which is why no expression is pushed for it above.
    // A further parameter pushed into `params` would take that number, so the id's placeholder in
    // `kInsert` would have to move with it.
    v.drawnIds = DrawnIds{"shcontabil.tbdespesaexecutada", "iddespesaexecutada"};
    v.afterItem = refreshExpenseView;
    return v;
}

// IPM: one branch per movement kind, each summed per managing unit, month, appropriation number
// and the commitment's account; reversals subtracted outside.
std::string ipmBranch(const std::string& unit, const std::string& date, const std::string& sum,
                      int amountColumn, const std::string& from, const std::string& filters,
                      const RunSettings& s) {
    // `amountColumn` is an index into this list, where an even index is a movement and the odd one
    // after it is its reversal: 2 is vlliquidado and 3 is vlliquidado_estorno. Reordering the list
    // means renumbering the calls in `ipmQuery`.
    static const char* const kAmounts[] = {"vlempenhado", "vlempenhado_estorno",
                                           "vlliquidado", "vlliquidado_estorno",
                                           "vlpago",      "vlpago_estorno"};
    std::string amounts;
    // The branch writes its sum into one column and 0 into the other five, so that every branch
    // has the same columns in the same order. A union matches columns by position, not by alias,
    // and a branch with another order would add its amounts to the wrong kind.
    for (int i = 0; i < 6; ++i)
        amounts += std::string(",     ") + (i == amountColumn ? sum : "0") + " as " + kAmounts[i];
    // The account is padded on the right to 19 characters to take the form of the chart's codes:
    // 3339030 becomes 3339030000000000000, seven digits and twelve zeros. GROUP BY 1,2,3,4 refers
    // to the four key columns by position, so a new key must stand before the amounts and be added
    // to that list.
    return "select     " + unit + " as cdunidadegestora,     extract(month from " + date +
           ") as cdmesexecucao,     em.dotcodigo as cddotacao,     rpad(cast(em.plncodigo as "
           "varchar), 19, '0') as cdcontadespesaanalitica" +
           amounts + "   from     " + from + "   where     " + filters +
           " and     extract(month from " + date + ") >= '" + s.mes + "'   group by     1,2,3,4 ";
}

// Movements are first added up per unit, month, appropriation number and account, and only then
// joined to the appropriation for its classification codes. Each movement counts in the month of
// its own date: 100 committed in March and 30 of it reversed in May give 100 for March and -30 for
// May.
std::string ipmQuery(const RunSettings& s) {
    const std::string& y = s.ano;
    // This fragment refers to the alias `lq` and introduces `em`, so it can only follow a FROM
    // that already has `lq`. `ipmBranch` reads the appropriation number and the account from `em`,
    // which is why every branch has to reach it.
    const std::string commitmentOfLiquidation =
        " left join     weo.tbempenho em   on     em.clicodigo = lq.clicodigo and     em.loaano "
        "= lq.loaano and     em.empnro = lq.empnro and     em.empsub = lq.empsub";
    // This one refers to `pg` and introduces `lq`, but does not go on to the commitment. The
    // payment branches must therefore append `commitmentOfLiquidation` after it, in that order.
    const std::string liquidationOfPayment =
        " left join     weo.tbliquidacao lq   on     lq.clicodigo = pg.clicodigo and     "
        "lq.loaano = pg.loaano and     lq.liqtipo = pg.liqtipo and     lq.liqsequencia = "
        "pg.liqsequencia and     lq.loaanoemp = pg.loaanoliq";
    // Apart from the commitments themselves and the payment reversals, each branch compares two
    // year columns with the synchronization year, the movement's own and that of the document it
    // refers to. Movements on documents carried over from an earlier year are thereby left out.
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
    // A plain union removes equal rows, which costs nothing here: within a branch the grouping
    // makes the keys unique, and rows of two branches carry their sum in different columns. They
    // can only be equal when their amounts are zero.
    std::string inner;
    for (const std::string& b : branches)
        inner += (inner.empty() ? "" : "   union   ") + b;
    // The outer sums fold the branch rows of one key into one: a row with 100 in vlempenhado and a
    // row with 30 in vlempenhado_estorno give 70. The inner join to `dt` also drops movements
    // whose commitment was not found, since their appropriation number is NULL. The subquery for
    // the resource link must return at most one row per appropriation, or the whole query fails.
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

// Betha Sapo: one branch per movement kind, each reaching its commitment and the commitment's
// appropriation; annulments subtracted outside.
struct SapoBranch {
    // This expression and `month` are pasted into both the SELECT list and the GROUP BY, so they
    // must be plain row expressions without an aggregate.
    std::string unit;
    std::string month;
    // The aggregate over the movement's own alias; unlike `unit` and `month` it is left out of the
    // GROUP BY.
    std::string sum;
    // The name must be spelled exactly as in `kAmounts` of `sapoBranch`. A name that matches none
    // raises no error: the branch would return six zeros and its amounts would be lost.
    std::string amount;  // the column the branch fills
    std::string from;    // the movement table and the joins that reach `ep`
    // Pasted after WHERE as it stands. `sapoBranch` adds no condition of its own, so the year and
    // the start month have to be in here.
    std::string filters;
};

std::string sapoBranch(const SapoBranch& b, const RunSettings& s) {
    static const char* const kAmounts[] = {"vlempenhado", "vlempenhadoestornado",
                                           "vlliquidado", "vlliquidadoestornado",
                                           "vlpago",      "vlpagoestornado"};
    std::string amounts;
    // The column is chosen by name instead of by index, but the order of the output is still fixed
    // by this list, because the branches are united by position.
    for (const char* a : kAmounts)
        amounts += ",   " + (b.amount == a ? b.sum : std::string("0")) + " AS " + a;
    // The helper fragments are joined without a comma after `sapoActionColumn` or between the
    // analytic account and the link column, so those commas must come from the helpers. The GROUP
    // BY lists the raw columns behind the computed codes; if a helper starts to read another
    // column, that column has to be added there or the database rejects the query.
    return "SELECT   " + b.unit + " AS cdunidadegestora,   " + b.month +
           " AS cdmesexecucao,   ds.i_orgaos AS cdorgao,   ds.i_unidades AS cdunidade,   "
           "ds.i_funcoes AS cdfuncao,   ds.i_subs AS cdsubfuncao,   ds.i_programas AS "
           "cdprograma,   " +
           sapoActionColumn() + "  '3'||ds.i_elementos||'0000' AS cdcontadespesa, " +
           bethaAnalyticAccount(s, "ds.i_elementos", "ep.elemento_compl") + sapoLinkColumn() +
           amounts + " FROM   " + b.from +
           " LEFT JOIN   sapo.despesas ds ON   ds.ano_exerc = ep.ano_exerc AND   ds.i_entidades "
           "= ep.i_entidades AND   ds.i_despesas = ep.i_despesas LEFT JOIN   "
           "sapo.relac_especif_recursos vr ON   vr.i_entidades = ds.i_entidades AND   "
           "vr.i_recursos = ds.i_recursos AND   vr.ano_exerc = ds.ano_exerc LEFT JOIN   "
           "sapo.detalhe_especif_rec dr ON   dr.ano_exerc = ds.ano_exerc AND   dr.i_entidades = "
           "ds.i_entidades AND   dr.i_detalhe_especif_rec = ds.i_detalhe_especif_rec WHERE   " +
           b.filters + " GROUP BY   " + b.unit + ", " + b.month +
           ", ds.i_orgaos, ds.i_unidades, ds.i_funcoes, ds.i_subs, ds.i_programas, ds.pro_atv, "
           "ds.i_proj_ativ, ds.numero_despesa, ds.i_elementos, vr.i_recursos, "
           "vr.i_especificacao_tce, dr.i_detalhe_especif_rec, vr.grupo, ep.elemento_compl";
}

std::string sapoQuery(const RunSettings& s) {
    const std::string& y = s.ano;
    const std::string m = QuotedStr(s.mes);
    // Needs the alias `lq` and introduces `ep`, from which `sapoBranch` goes on to the
    // appropriation. The commitment's year must equal both the liquidation's year and the year the
    // liquidation names for its commitment, so one carried over from an earlier year finds no
    // match.
    const std::string commitmentOfLiquidation =
        " LEFT JOIN   sapo.empenhos ep ON   ep.ano_exerc = lq.ano_exerc AND   ep.i_entidades = "
        "lq.i_entidades AND   ep.i_empenhos = lq.i_empenhos AND   ep.ano_exerc = lq.ano_empenho";
    // Unlike its counterpart in `ipmQuery`, this fragment already contains the step from the
    // liquidation to the commitment. A branch that starts at the order `op` appends only this one;
    // adding `commitmentOfLiquidation` as well would define `ep` twice.
    const std::string liquidationOfOrder =
        " LEFT JOIN   sapo.liquidacao lq ON   lq.ano_exerc = op.ano_exerc AND   lq.i_entidades = "
        "op.i_entidades AND   lq.ano_empenho = op.ano_empenho AND   lq.i_liquidacao = "
        "op.i_liquidacao" +
        commitmentOfLiquidation;
    // The three kinds of movement each have a branch for the amounts and one for the annulments.
    // The month shown is taken from the movement or annulment itself, so an annulment lowers its
    // own month and not that of the document it annuls, and a month's net amount can be negative.
    const SapoBranch branches[] = {
        {"ep.i_entidades", "MONTH(ep.data_emissao)", "sum(ep.valor)", "vlempenhado",
         "sapo.empenhos ep", "ep.ano_exerc = " + y + " AND   MONTH(ep.data_emissao) >= " + m},
        {"es.i_entidades", "month(es.data)", "sum(es.valor)", "vlempenhadoestornado",
         "sapo.anl_empenhos es LEFT JOIN   sapo.empenhos ep ON   ep.ano_exerc = es.ano_exerc AND "
         "  ep.i_entidades = es.i_entidades AND   ep.i_empenhos = es.i_empenhos",
         "es.ano_exerc = " + y + " AND   MONTH(es.data) >= " + m},
        {"lq.i_entidades", "MONTH(lq.data_liquidacao)", "sum(lq.valor)", "vlliquidado",
         "sapo.liquidacao lq" + commitmentOfLiquidation,
         "lq.ano_exerc = " + y + " AND   lq.ano_empenho = " + y +
             " AND   MONTH(lq.data_liquidacao) >= " + m},
        {"al.i_entidades", "MONTH(al.data_anulacao)", "sum(al.valor)", "vlliquidadoestornado",
         "sapo.anl_liquidacoes al LEFT JOIN   sapo.liquidacao lq ON   lq.ano_exerc = "
         "al.ano_exerc AND   lq.i_entidades = al.i_entidades AND   lq.i_liquidacao = "
         "al.i_liquidacao" +
             commitmentOfLiquidation,
         "al.ano_exerc = " + y + " AND   MONTH(al.data_anulacao) >= " + m},
        {"op.i_entidades", "MONTH(op.data_pagamento)", "sum(op.valor)", "vlpago",
         "sapo.ordens op" + liquidationOfOrder,
         "op.ano_exerc = " + y + " AND   MONTH(op.data_pagamento) >= " + m +
             " AND   op.i_empenhos IS NOT NULL AND   op.data_pagamento IS NOT NULL"},
        {"an.i_entidades", "MONTH(an.data)", "sum(an.valor)", "vlpagoestornado",
         "sapo.ordens op INNER JOIN   sapo.anl_ordens an ON   an.ano_exerc = op.ano_exerc AND   "
         "an.i_entidades = op.i_entidades AND   an.ano_empenho = op.ano_empenho AND   "
         "an.i_ordens = op.i_ordens" +
             liquidationOfOrder,
         "op.ano_exerc = " + y + " AND   MONTH(op.data_pagamento) >= " + m +
             " AND   MONTH(an.data) >= " + m + " AND   op.i_empenhos IS NOT NULL"},
    };
    std::string inner;
    for (const SapoBranch& b : branches)
        inner += (inner.empty() ? "" : " UNION ") + sapoBranch(b, s);
    // The same list serves the outer SELECT and its GROUP BY, so the two cannot drift apart. The
    // year is absent from it because it is a constant in the SELECT and needs no grouping.
    const std::string codes =
        "cdunidadegestora,   cdmesexecucao,   cdorgao,   cdunidade,   cdfuncao,   cdsubfuncao,   "
        "cdprograma,   cdprojetoatividade,   cdcontadespesa,   cdcontadespesaanalitica,   "
        "cdvinculorecurso";
    // Each branch row holds one amount and zeros, so summing the differences gives the net value:
    // rows of 500 paid and 120 annulled come out as 500 + (0 - 120) = 380.
    return "SELECT   " + y + " AS cdanoexercicio,   " + codes +
           ",   0 as idcontadespesaanalitica,   sum(coalesce(vlempenhado,0) - "
           "coalesce(vlempenhadoestornado,0)) AS vlempenhado,   sum(coalesce(vlliquidado,0) - "
           "coalesce(vlliquidadoestornado,0)) AS vlliquidado,   sum(coalesce(vlpago,0) - "
           "coalesce(vlpagoestornado,0)) AS vlpago FROM   (" +
           inner + ") AS ex GROUP BY   " + codes + " ORDER BY   1,2,3,4,5,6,7,8,9,10,11";
}

// Pronim: the balance view, already net, on the configured database. Every year the database
// holds is read and written under the synchronization year.
Variant pronim() {
    // The inner select groups by the movement's full date and derives the month from it; the outer
    // one adds the days of a month together, so 40 on one day of March and 60 on another become
    // one row of 100. The month filter can use the derived column because it stands outside the
    // subquery.
    Variant v = variant(4, [](const RunSettings& s) {
        // In SQL Server a substring that starts at 0 spends one position before the text, so
        // `substring(cdcontadespesa,0,6)` gives five characters, which with fourteen zeros make
        // 19. The action code is the destination followed by the last three digits of the
        // zero-filled number: 2 and 15 give 2015. For the net commitment, 100 gross, 30 annulled
        // and 10 of that annulment reversed give 80.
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
        // Both account expressions are kept in variables because the Oracle form of the GROUP BY
        // has to repeat the expressions of the SELECT list exactly. Written out twice, they could
        // come to differ, and Oracle would then reject the query.
        const std::string account = "'3'||em.despesa||'000000000000'";
        const std::string analytic = "'3'||em.despesa||desdobradesp||subdesdobramento||'00000000'";
        // Oracle does not by default take numbers in GROUP BY as column positions, so its form
        // spells the keys out while the other one uses 1 to 12. Those positions are right only
        // while `elotechProgramCodes` yields six columns, between the month and the account. The
        // date's year is tested besides the fiscal year because the month alone would mix January
        // of one year with January of another. Retentions count as paid: 20 retained, 80 paid and
        // 30 reversed give 70.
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

// e-Pública: typed movements of the accounting movement's year and month, reversal types
// negative; the accounts at item level for Paraná, otherwise at the year's budget level (element
// or modality).
struct PublicaForm {
    // SQL expression for the account at the level of the budget. It may only use aliases that
    // `publicaBranch` joins itself or that `elementJoins` brings in.
    std::string account;
    // SQL expression for the more detailed account that is stored with the amounts; it is under
    // the same limit on aliases as `account`.
    std::string analytic;
    // The joins that the two expressions above need beyond the fixed ones. They are appended after
    // those, so they can refer to `ep` and `de`. The three fields belong together and should be
    // changed together.
    std::string elementJoins;
};

// Chooses the account expressions and the joins as one set, so that an expression never names a
// table that was not joined. The result is computed once per query and shared by the three
// movement branches.
PublicaForm publicaForm(RunContext& ctx) {
    // The common start of the codes outside Paraná. With category 3, group 3 and modality 90 it
    // gives 33390, five characters, and each ending used below adds fourteen more to reach 19.
    const std::string head =
        "concat('3',dc.cd_categoria_economica,gr.cd_grupo,dm.cd_modalidade_aplicacao,";
    // Reads the aliases `el` and `dt`, so any form that uses it must join both. Continuing the
    // example, element 30 and detail 7 are filled to two digits each and give 33390, 30, 07 and
    // ten zeros.
    const std::string analytic =
        head + "lpad(el.cd_elemento,2,'0'),lpad(dt.cd_detalhamento,2,'0'),'0000000000')";
    const std::string detail =
        " LEFT JOIN   empenho_detalhamento ed ON   ed.empenho_id_empenho = ep.id_empenho LEFT "
        "JOIN   despesa_detalhamento dt ON   dt.id_detalhamento = ed.detalhamento_id_detalhamento";
    // Paraná is decided first, so the budget level is not asked for there. An item code of
    // 3390300700 gives the account 3, 339030 and twelve zeros, and the analytic account 3, the ten
    // digits and eight zeros; both have 19 characters.
    if (ctx.settings.estado == "PR")
        return {"concat('3',SUBSTRING(di.ds_codigo_completo,1,6),'000000000000')",
                "concat('3',di.ds_codigo_completo,'00000000')",
                " LEFT JOIN   despesa_item di ON   di.id_despesaitem = "
                "ep.despesa_item_id_despesa_item"};
    // When the budget goes down to the element, the element is taken from the appropriation `de`
    // and becomes part of the account, in place of two of the closing zeros.
    if (budgetLevel(ctx) == "E")
        return {head + "lpad(el.cd_elemento,2,'0'),'000000000000')", analytic,
                " LEFT JOIN   despesa_elemento el ON   el.id_elemento = de.elemento_id_elemento" +
                    detail};
    // Here the budget ends at the modality, so the account has only zeros after it and the element
    // has to come from the commitment `ep`. The join keeps the alias `el`, which lets `analytic`
    // stay the same in both cases.
    return {head + "'00000000000000')", analytic,
            " LEFT JOIN   despesa_elemento el ON   el.id_elemento = "
            "ep.elemento_id_despesa_elemento" +
                detail};
}

std::string publicaBranch(const PublicaForm& f, const std::string& types,
                          const std::string& negated, int amountColumn, const RunSettings& s) {
    static const char* const kAmounts[] = {"vlempenhado", "vlliquidado", "vlpago"};
    std::string amounts;
    // Three columns are enough because a reversal goes into the column of its movement with the
    // sign turned: 50 of type 36 and 20 of type 37 give 30 paid. An index outside 0 to 2 would
    // leave three zeros without any error.
    for (int i = 0; i < 3; ++i)
        amounts += ",   " +
                   (i == amountColumn ? "sum(CASE WHEN " + negated +
                                            " THEN mv.vl_movimento *-1 ELSE mv.vl_movimento END)"
                                      : std::string("0")) +
                   " AS " + kAmounts[i];
    // The budget unit code is split from the right, the last three characters being the unit and
    // whatever precedes them the organ: 02001 gives 02 and 001. The eleven columns before the
    // amounts are the grouping keys, so `types` only selects movements and does not split the
    // rows.
    return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   SUBSTRING( "
           "un.cd_unidade_orcamentaria, 1, LENGTH( un.cd_unidade_orcamentaria )- 3 ) AS cdorgao, "
           "  SUBSTRING( un.cd_unidade_orcamentaria, LENGTH( un.cd_unidade_orcamentaria )- 2, 3 ) "
           "AS cdunidade,   fu.cd_funcao AS cdfuncao,   sf.cd_subfuncao AS cdsubfuncao,   "
           "pg.cd_programa AS cdprograma,   concat(ac.tp_tipo,ac.cd_acao) AS "
           "cdprojetoatividade,   " +
           f.account + " AS cdcontadespesa,   " + f.analytic +
           " AS cdcontadespesaanalitica,   fr.cd_fonte_recurso AS cdvinculorecurso,   "
           "EXTRACT(MONTH FROM cm.dt_contabil_movimento) AS cdmesexecucao" +
           amounts +
           " FROM   empenho_movimento em LEFT JOIN   empenho ep ON   ep.id_empenho = "
           "em.empenho_id_empenho LEFT JOIN   movimento mv ON   mv.id_movimento = em.id_movimento "
           "LEFT JOIN   contabil_movimento cm ON   cm.id_contabil_movimento = "
           "mv.contabil_id_contabil_movimento LEFT JOIN   despesa de ON   de.id_despesa = "
           "ep.despesa_id_despesa LEFT JOIN   loa lo ON   lo.id_loa = de.loa_id_loa LEFT JOIN   "
           "exercicio ex ON   ex.id_exercicio = lo.exercicio_id_exercicio LEFT JOIN   "
           "unidade_orcamentaria un ON   un.id_unidade_orcamentaria = de.unidade_orcamentaria_id "
           "LEFT JOIN   funcao fu ON   fu.id_funcao = de.funcao_id_funcao LEFT JOIN   subfuncao "
           "sf ON   sf.id_subfuncao = de.subfuncao_id_subfuncao LEFT JOIN   programa pg ON   "
           "pg.id_programa = de.programa_id_programa LEFT JOIN   acao ac ON   ac.id_acao = "
           "de.acao_id_acao LEFT JOIN   despesa_categoria_economica dc ON   "
           "dc.id_categoria_economica = de.categoria_economica_id LEFT JOIN   despesa_grupo gr ON "
           "  gr.id_grupo = de.grupo_id_grupo LEFT JOIN   despesa_modalidade_aplicacao dm ON   "
           "dm.id_modalidade_aplicacao = de.modalidade_aplicacao_id LEFT JOIN   fonte_recurso fr "
           "ON   fr.id_fonte_recurso = de.fonte_recurso_id_fonte_recurso LEFT JOIN   "
           "unidade_gestora ug ON   ug.id_unidade_gestora = un.id_unidadegestora" +
           f.elementJoins + " WHERE   EXTRACT(YEAR FROM cm.dt_contabil_movimento) = " + s.ano +
           " AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) >= " + QuotedStr(s.mes) +
           " AND   mv.tp_movimento in(" + types + ") GROUP BY   1,2,3,4,5,6,7,8,9,10,11";
}

Variant publica() {
    // The accounts depend on the budget level, which `budgetLevel` looks up with the whole
    // RunContext. A query that receives only the settings could not do that, so the plain query
    // stays empty and the text is built by `contextQuery` instead.
    Variant v = variant(6, nullptr);
    v.query = nullptr;
    v.contextQuery = [](RunContext& ctx) {
        const PublicaForm f = publicaForm(ctx);
        const RunSettings& s = ctx.settings;
        // The branches return separate rows for the same key, one per kind of amount, and the
        // outer sums bring them together. Types listed as negated must also be in the list of
        // types before them, otherwise the filter of the branch removes them before the sign is
        // applied.
        return "SELECT   cdunidadegestora,   cdorgao,   cdunidade,   cdfuncao,   cdsubfuncao,   "
               "cdprograma,   cdprojetoatividade,   cdcontadespesa,   cdcontadespesaanalitica,   "
               "cdvinculorecurso,   cdmesexecucao,   sum(vlempenhado) AS vlempenhado,   "
               "sum(vlliquidado) AS vlliquidado,   sum(vlpago) AS vlpago FROM   (" +
               publicaBranch(f, "30,31", "mv.tp_movimento = 31", 0, s) + " UNION " +
               publicaBranch(f, "34,35", "mv.tp_movimento = 35", 1, s) + " UNION " +
               publicaBranch(f, "36,37,38,39", "mv.tp_movimento in (37,39)", 2, s) +
               " ORDER BY   11,1,2,3,4,5,6,7,8,9,10) dx GROUP BY   1,2,3,4,5,6,7,8,9,10,11";
    };
    return v;
}

// Equiplano: per entity, month and commitment, the committed, liquidated and paid amounts, each
// the union of the movements and their reversals (times -1); then the commitment's detail leads
// to its appropriation and analytic nature. A commitment is expected to have one detail: with
// more, its amounts are counted once per detail.
std::string equiplanoGroup(const std::string& amount, const std::string& movements,
                           const std::string& reversals) {
    // The caller names the amount, and that name must be both one of the three below and the alias
    // given in `movements`, since it is used as `MV.` plus the name.
    std::string amounts;  // in the same order in every group: the union goes by position
    for (const char* a : {"VLEMPENHADO", "VLLIQUIDADO", "VLPAGO"})
        amounts +=
            ",   " + (amount == a ? "SUM(MV." + amount + ")" : std::string("0")) + " AS " + a;
    // UNION ALL is needed because the rows are single movements: two payments of 50 on one
    // commitment in the same month are equal rows, and a plain union would count 50 instead of
    // 100. Column names come from the first half, so `movements` must carry the aliases while the
    // reversals may leave them out.
    return "SELECT   MV.CODENTIDADE,   MV.CDMESREFERENCIA,   MV.IDEMPENHO" + amounts + " FROM   (" +
           movements + " UNION ALL " + reversals + ") MV GROUP BY   1,2,3";
}

// The three groups are built per commitment without a month condition; the start month is applied
// once, at the end, to their union. The classification is also joined only there, so a group needs
// no more than entity, month, commitment and its amount.
std::string equiplanoQuery(const RunSettings& s) {
    const std::string& y = s.ano;
    // These are inner joins, so a liquidation whose commitment was not made in the same year is
    // dropped here together with the payments that depend on it. The fragment expects `LQ` to be
    // present already.
    const std::string commitmentOfLiquidation =
        " INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHO = LQ.IDEMPENHO AND   EP.CODENTIDADE = "
        "LQ.CODENTIDADE AND   EP.EXERCICIO = LQ.EXERCICIO AND   EP.EXERCICIOEMPENHO = "
        "LQ.EXERCICIO";
    // Leads from the payment `OP` through the liquidation to the commitment and already includes
    // `commitmentOfLiquidation`. The paid group takes the commitment's id from `LQ`, since it
    // reads none from the payment.
    const std::string liquidationOfPayment =
        " INNER JOIN   SCP55_LIQUIDACAO LQ ON   LQ.IDLIQUIDACAO = OP.IDLIQUIDACAO AND   "
        "LQ.EXERCICIO = OP.EXERCICIO AND   LQ.CODENTIDADE = OP.CODENTIDADE" +
        commitmentOfLiquidation;
    const std::string committed = equiplanoGroup(
        "VLEMPENHADO",
        "SELECT   EP.CODENTIDADE,   EXTRACT(MONTH FROM ED.DATA) AS CDMESREFERENCIA,   "
        "EP.IDEMPENHO,   EP.VALOR AS VLEMPENHADO FROM   SCP55_EMPENHO EP INNER JOIN   "
        "SCP55_EMPENHODETALHE ED ON   ED.IDEMPENHO = EP.IDEMPENHO WHERE   EP.EXERCICIO = " +
            y + " AND   EP.EXERCICIOEMPENHO = " + y,
        "SELECT   ES.CODENTIDADE,   EXTRACT(MONTH FROM ES.DATA),   ES.IDEMPENHO,   (ES.VALOR "
        "*-1) AS VLEMPENHADO FROM   SCP55_ESTORNOEMPENHO ES WHERE   ES.EXERCICIO = " +
            y);
    const std::string liquidated = equiplanoGroup(
        "VLLIQUIDADO",
        "SELECT   LQ.CODENTIDADE,   EXTRACT(MONTH FROM LQ.DATA) AS CDMESREFERENCIA,   "
        "LQ.IDEMPENHO,   LQ.VALOR AS VLLIQUIDADO FROM   SCP55_LIQUIDACAO LQ" +
            commitmentOfLiquidation + " WHERE   LQ.EXERCICIO = " + y +
            " AND   LQ.EXERCICIOLIQUIDACAO = " + y,
        "SELECT   LQ.CODENTIDADE,   EXTRACT(MONTH FROM EL.DATA),   LQ.IDEMPENHO,   (EL.VALOR "
        "*-1) AS VLLIQUIDADO FROM   SCP55_ESTORNOLIQUIDACAO EL INNER JOIN   SCP55_LIQUIDACAO LQ "
        "ON   LQ.IDLIQUIDACAO = EL.IDLIQUIDACAO AND   LQ.EXERCICIO = EL.EXERCICIO AND   "
        "LQ.CODENTIDADE = EL.CODENTIDADE" +
            commitmentOfLiquidation + " WHERE   EL.EXERCICIO = " + y +
            " AND   LQ.EXERCICIOLIQUIDACAO = EL.EXERCICIO");
    // A payment counts only once it has a row in SCP55_PAGAMENTOEFETIVADO, and in the month of
    // that row's date. Its reversal counts in the month of the reversal: 500 paid in March with
    // 200 reversed in May give 500 for March and -200 for May.
    const std::string paid = equiplanoGroup(
        "VLPAGO",
        "SELECT   OP.CODENTIDADE,   EXTRACT(MONTH FROM PE.DATA) AS CDMESREFERENCIA,   "
        "LQ.IDEMPENHO,   OP.VALOR AS VLPAGO FROM   SCP55_PAGAMENTO OP INNER JOIN   "
        "SCP55_PAGAMENTOEFETIVADO PE ON   PE.IDPAGAMENTO = OP.IDPAGAMENTO" +
            liquidationOfPayment + " WHERE   OP.EXERCICIO = " + y +
            " AND   PE.IDPAGAMENTO IS NOT NULL",
        "SELECT   OP.CODENTIDADE,   EXTRACT(MONTH FROM AP.DATA),   LQ.IDEMPENHO,   (AP.VALOR * "
        "-1) AS VLPAGO FROM   SCP55_ESTPAG AP INNER JOIN   SCP55_PAGAMENTO OP ON   "
        "OP.IDPAGAMENTO = AP.IDPAGAMENTO AND   OP.EXERCICIO  = AP.EXERCICIO AND   "
        "OP.CODENTIDADE = AP.CODENTIDADE INNER JOIN   SCP55_PAGAMENTOEFETIVADO PE ON   "
        "PE.IDPAGAMENTO = OP.IDPAGAMENTO" +
            liquidationOfPayment + " WHERE   AP.EXERCICIO = " + y);
    // Rows such as (100, 0, 0), (0, 60, 0) and (0, 0, 40) for one key end as 100, 60 and 40.
    // SCP55_NATUREZADESPESA is joined twice on purpose: `ES` through the budget account gives
    // cdcontadespesa, and `EA` through the commitment's detail gives the analytic account.
    // Swapping them would store the amounts under the wrong level.
    return "SELECT   DD.CODENTIDADE AS CDUNIDADEGESTORA,   OG.CODORGAO AS CDORGAO,   "
           "UN.CODUNIDADE AS CDUNIDADE,   FU.CODFUNCAO AS CDFUNCAO,   SF.CODSUBFUNCAO AS "
           "CDSUBFUNCAO,   PR.CODPROGRAMA AS CDPROGRAMA,   PA.TIPO||LPAD(PA.ORDEM,3,'0') AS "
           "CDPROJETOATIVIDADE,   '3'||ES.CODNATUREZADESPESA||'00000000' AS CDCONTADESPESA,   "
           "'3'||EA.CODNATUREZADESPESA||'00000000' AS CDCONTADESPESAANALITICA,   "
           "FR.CODFONTERECURSO AS CDVINCULORECURSO,   DD.CDMESREFERENCIA AS CDMESEXECUCAO,   "
           "SUM(DD.VLEMPENHADO) AS VLEMPENHADO,   SUM(DD.VLLIQUIDADO) AS VLLIQUIDADO,   "
           "SUM(DD.VLPAGO) AS VLPAGO FROM   (" +
           committed + " UNION ALL " + liquidated + " UNION ALL " + paid +
           ") DD INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHO = DD.IDEMPENHO AND   "
           "EP.CODENTIDADE = DD.CODENTIDADE AND   EP.EXERCICIO = " +
           y +
           " INNER JOIN   SCP55_EMPENHODETALHE ED ON   ED.IDEMPENHO = EP.IDEMPENHO INNER JOIN   "
           "SCP55_CONTADESPESAFONTE DF ON   DF.IDCONTADESPESAFONTE = ED.IDCONTADESPESAFONTE AND   "
           "DF.EXERCICIO = EP.EXERCICIO AND   DF.CODENTIDADE = EP.CODENTIDADE INNER JOIN   "
           "SCP55_CONTADESPESA DE ON   DE.IDCONTADESPESA = DF.IDCONTADESPESA AND   DE.EXERCICIO "
           "= EP.EXERCICIO AND   DE.CODENTIDADE = EP.CODENTIDADE INNER JOIN   SCP55_UNIDADE UN "
           "ON   UN.IDUNIDADE = DE.IDUNIDADE INNER JOIN   SCP55_ORGAO OG ON   OG.IDORGAO = "
           "UN.IDORGAO INNER JOIN   FUNCAO FU ON   FU.CODFUNCAO = DE.CODFUNCAO AND   "
           "FU.EXERCICIO = DE.EXERCICIO INNER JOIN   SUBFUNCAO SF ON   SF.CODSUBFUNCAO = "
           "DE.CODSUBFUNCAO AND   SF.EXERCICIO = DE.EXERCICIO INNER JOIN   SCP55_PPAPROGRAMA PR "
           "ON   PR.IDPPAPROGRAMA = DE.IDPPAPROGRAMA INNER JOIN   SCP55_PROJETOATIVIDADE PA ON   "
           "PA.IDPROJETOATIVIDADE = DE.IDPROJETOATIVIDADE INNER JOIN   SCP55_NATUREZADESPESA EA "
           "ON   EA.IDNATUREZADESPESA = ED.IDNATUREZADESPESA INNER JOIN   SCP55_NATUREZADESPESA "
           "ES ON   ES.IDNATUREZADESPESA = DE.IDNATUREZADESPESA INNER JOIN   SCP55_FONTERECURSO "
           "FR ON   FR.IDFONTERECURSO = DF.IDFONTERECURSO AND   FR.CODENTIDADE = DF.CODENTIDADE "
           "WHERE   DD.CDMESREFERENCIA >= " +
           QuotedStr(s.mes) +
           " GROUP BY   1,2,3,4,5,6,7,8,9,10,11 ORDER BY   10,1,2,3,4,5,6,7,8,9,10";
}

Variant equiplano() {
    return variant(8, equiplanoQuery);
}

}  // namespace

const Unit& UniExeDespes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The variants hold query functions and not finished SQL; year, month and state are
    // read from the settings given at each run, and nothing of them is fixed here.
    static const Unit unit{
        "UniExeDespes",
        {ipm(), variant(3, sapoQuery), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
