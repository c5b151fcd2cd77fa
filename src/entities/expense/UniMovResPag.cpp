// Movements of the payables carried over, per payable and month of the synchronization year:
// liquidations, payments, their reversals and cancellations, told apart for processed payables
// (liquidated in an earlier year) and unprocessed ones. Every variant clears the year's
// movements from the start month and inserts; months the source reads again before the start
// month are refused as present.
#include "entities/Units.h"
#include "entities/expense/ExpenseExecutionQueries.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;
using namespace orvane::entities::expense;

namespace {

// movements() puts both texts on the variants it builds, so the six sources show the same progress
// caption and error prefix.
const char* const kCaption = "Sincronizando Movimento de Restos a Pagar...";
const char* const kPrefix = "Erro ao sincronizar o Movimento de Restos a Pagar. ";

// The nine amounts in the order of the destination table.
const char* const kAmounts[] = {
    "vlnaoprocessadoliquidado", "vlnaoprocessadoliquidadoestorno", "vlprocessadoliquidadoestorno",
    "vlnaoprocessadopago",      "vlnaoprocessadopagoestorno",      "vlprocessadopago",
    "vlprocessadopagoestorno",  "vlnaoprocessadocancelado",        "vlprocessadocancelado"};
// The enumerators are positions in kAmounts, from NaoProcLiquidado = 0 to ProcCancelado = 8, and
// amounts() compares them with its loop index. Reordering one list without the other would file
// values under the wrong column without any error. Processed payables have no plain liquidation
// amount here, only its reversal, because they were liquidated in an earlier year.
enum Amount {
    NaoProcLiquidado,
    NaoProcLiquidadoEstorno,
    ProcLiquidadoEstorno,
    NaoProcPago,
    NaoProcPagoEstorno,
    ProcPago,
    ProcPagoEstorno,
    NaoProcCancelado,
    ProcCancelado
};

// The nine amount columns of one branch: `value` in the column fed, 0 in the others.
std::string amounts(Amount fed, const std::string& value, const std::string& zero = "0",
                    bool upper = false) {
    // The list starts without a separator, so the caller must end its own text with a comma. With
    // fed = NaoProcPago and value "x", positions 0 to 2 give "0 AS ...", position 3 gives "x AS
    // vlnaoprocessadopago" and positions 4 to 8 give "0 AS ..." again. Having the same nine
    // columns in the same order is what lets the branches be joined by UNION.
    std::string out;
    for (int i = 0; i < 9; ++i) {
        std::string name = kAmounts[i];
        // The upper-case form must go together with sums(..., true), so that the outer query
        // refers to the names the branches produced.
        if (upper)
            name = UpperCp1252(name);
        out += std::string(i ? ",   " : "") + (i == fed ? value : zero) + " AS " + name;
    }
    return out;
}

// The outer sums of the nine amounts; `names` are the source's own column names.
std::string sums(const std::string& wrap = "sum(%)", bool upper = false) {
    // Unlike amounts(), each item here begins with its separator, so the caller's key columns must
    // end without a comma.
    std::string out;
    for (const char* a : kAmounts) {
        std::string name = upper ? UpperCp1252(a) : std::string(a);
        // Only the first % is replaced, and wrap must contain one: without it find() returns npos
        // and replace() throws std::out_of_range. For example "COALESCE(SUM(%),0)" with
        // VLPROCESSADOPAGO becomes "COALESCE(SUM(VLPROCESSADOPAGO),0) AS VLPROCESSADOPAGO". The
        // name is used both as the input column and as the alias, so the outer query keeps the
        // names of the branches.
        std::string e = wrap;
        e.replace(e.find('%'), 1, name);
        out += ",   " + e + " AS " + name;
    }
    return out;
}

// columns: the source's names of the nine amounts, in the table's order.
Variant movements(int empresa, SqlText query,
                  const std::vector<std::string>& columns = {std::begin(kAmounts),
                                                             std::end(kAmounts)}) {
    // Builds what the six sources share: texts, clearing, parameters and insert. A variant
    // supplies only its query and, where its aliases differ from the table's names, the list of
    // those aliases. Whatever the source, the query has to return cdunidadegestora, cdanoresto,
    // nrresto, cdmesmovimento and the nine amounts, because the parameters read them by name.
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    // The movement rows are inserted without a year of their own, so the delete finds the year
    // through the payables they point to. It is not limited to one managing unit: movements of
    // every payable of the year go, from the start month on. With start month 03, January and
    // February stay in place.
    v.clearing =
        Clearing{"Erro ao limpar a Movimentação de Restos a Pagar. ", {[](const RunSettings& s) {
                     return "DELETE FROM   shcontabil.tbmovimentorestoapagar mr WHERE   "
                            "mr.idrestoapagar in (     SELECT       idrestoapagar     "
                            "FROM       shcontabil.tbrestoapagar rp     WHERE       "
                            "rp.cdanoexercicio = " +
                            QuotedStr(s.ano) + " " + "  ) AND " +
                            "  mr.cdmesmovimento >= " + QuotedStr(s.mes) + " ";
                 }}};
    v.query = std::move(query);
    std::string names;
    std::string values;
    // The order fixes the placeholders: $1 is the synchronization year, $2 the unit, $3 and $4 the
    // year and number of the payable, $5 the month. The year does not come from a source column,
    // so a query may leave cdanoexercicio out, as the one in pronim() does.
    v.params = {anoSincronizacao(), colText("cdunidadegestora"), colText("cdanoresto"),
                colText("nrresto"), colText("cdmesmovimento")};
    // Column name, placeholder and parameter are added in the same pass to keep them aligned: i =
    // 0 gives $6 and i = 8 gives $14, which leaves $15 for the id. The table side always uses
    // kAmounts; `columns` only changes the name read from the source. It needs at least nine
    // entries, since the index is not checked.
    for (std::size_t i = 0; i < 9; ++i) {
        names += std::string(", ") + kAmounts[i];
        values += ", $" + std::to_string(i + 6);
        v.params.push_back(FormataNumeroSql(colText(columns[i])));
    }
    // The source knows the payable by unit, year and number, so the insert looks up its id in the
    // same statement. The lookup returns null when no payable of the synchronization year matches,
    // which means the payables and the managing units have to be loaded before their movements.
    // The four keys together must lead to a single payable, as a scalar subquery may not return
    // several rows.
    v.statement =
        "INSERT INTO shcontabil.tbmovimentorestoapagar (idmovimentorestoapagar, "
        "idrestoapagar, cdmesmovimento" +
        names +
        ") VALUES ($15, (SELECT idrestoapagar FROM "
        "shcontabil.tbrestoapagar WHERE cdanoexercicio = $1 AND idunidadegestora = "
        "(SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE "
        "cdunidadegestora = $2) AND cdanoresto = $3 AND nrresto = $4), $5" +
        values + ")";
    // The new id ($15, after the nine amounts) drawn by the frame after the clearing.
    v.drawnIds = DrawnIds{"shcontabil.tbmovimentorestoapagar", "idmovimentorestoapagar"};
    // Identifies a row by payable year and number, for instance "2019.123" for number 123 of 2019.
    v.rowCaption = [](const SourceRow& row) { return row["cdanoresto"] + "." + row["nrresto"]; };
    return v;
}

// Nine branches, one per amount, are joined and summed per payable and month. The query filters by
// year but not by month, so it returns the whole year whatever the start month is.
Variant ipm() {
    return movements(2, [](const RunSettings& s) {
        const std::string& a = s.ano;
        // `keys` must hold exactly two columns, cdanoresto and nrresto, because GROUP BY counts
        // positions: 1 year, 2 unit, 3 and 4 keys, 5 month. Since a branch is already grouped, it
        // yields one row per payable and month. The plain union can therefore drop only rows equal
        // in every amount too, which across branches feeding different columns means rows of
        // zeros, and the outer sums do not change.
        auto branch = [&a](const std::string& unit, const std::string& keys,
                           const std::string& month, Amount fed, const std::string& value,
                           const std::string& from) {
            return "SELECT   " + a + " AS cdanoexercicio,   " + unit +
                   ".clicodigo AS cdunidadegestora,   " + keys + ",   extract(month from " + month +
                   ") AS cdmesmovimento,   " + amounts(fed, "coalesce(sum(" + value + "),0)") +
                   " FROM   " + from + " GROUP BY   1,2,3,4,5";
        };
        // Both give the year and number of the original commitment, which identify the payable.
        // Liquidations and payments reach them through the liquidation LQ, while cancellations
        // carry them in their own row AE.
        const std::string lq = "LQ.loaanoemp AS cdanoresto,   LQ.empnro AS nrresto";
        const std::string ae = "AE.loaanoemp AS cdanoresto,   AE.empnro AS nrresto";
        // The liquidation is looked up with OP.loaanoliq, the year of the liquidation, and not
        // with the year of the payment. This lets a payment find a liquidation made in an earlier
        // year, which the processed case depends on.
        const std::string opLq =
            "wfc.tbpagamento OP LEFT JOIN   weo.tbliquidacao LQ ON   LQ.clicodigo = OP.clicodigo "
            "and   LQ.loaano = OP.loaanoliq and   LQ.liqtipo = OP.liqtipo and   LQ.liqsequencia = "
            "OP.liqsequencia ";
        // The inner join keeps only payments that have a reversal in the same year. The unit still
        // comes from OP, while date and value come from EO, so the amount falls in the month of
        // the reversal and not in that of the payment.
        const std::string opEoLq =
            "wfc.tbpagamento OP INNER JOIN   wfc.tbpagamentoest EO ON   EO.clicodigo = "
            "OP.clicodigo and   EO.loaano = OP.loaano and   EO.pagtipoemp = OP.pagtipoemp and   "
            "EO.pagnumero = OP.pagnumero LEFT JOIN   weo.tbliquidacao LQ ON   LQ.clicodigo = "
            "OP.clicodigo and   LQ.loaano = OP.loaanoliq and   LQ.liqtipo = OP.liqtipo and   "
            "LQ.liqsequencia = OP.liqsequencia ";
        // A payment counts as unprocessed when its liquidation is of the payment year but the
        // commitment is of another. For 2020, a commitment of 2019 liquidated and paid in 2020
        // matches; one committed in 2020 does not, as it is no payable carried over.
        const std::string unprocessedPayment = "WHERE   OP.loaano = " + a +
                                               " AND   OP.loaanoliq = OP.loaano AND   "
                                               "LQ.loaanoemp <> LQ.loaano";
        // Here the liquidation year differs from the payment year, such as liquidated in 2019 and
        // paid in 2020. A payment without a liquidation fails this test and the one above, since
        // comparing with null is not true, so the left join brings no such rows into the result.
        const std::string processedPayment =
            "WHERE   OP.loaano = " + a + " AND   LQ.loaano <> OP.loaano";
        // The outer level folds up to nine rows of a payable and month, one per branch, into the
        // single row that is inserted. For the cancellations, esttipocancresto decides the column:
        // 2 feeds the unprocessed amount and 1 the processed one.
        return "SELECT   cdanoexercicio,   cdunidadegestora,   cdanoresto,   nrresto,   "
               "cdmesmovimento" +
               sums() + " FROM   (" +
               branch("LQ", lq, "LQ.liqdata", NaoProcLiquidado, "LQ.liqvalor",
                      "weo.tbliquidacao LQ WHERE   LQ.loaano = " + a +
                          " AND   LQ.loaanoemp <> LQ.loaano") +
               " union " +
               branch("EL", lq, "EL.lesdata", NaoProcLiquidadoEstorno, "EL.lesvalor",
                      "weo.tbliquidacaoest EL LEFT JOIN   weo.tbliquidacao LQ ON   LQ.clicodigo "
                      "= EL.clicodigo and   LQ.loaano = EL.loaanoliq and   LQ.liqsequencia = "
                      "EL.liqsequencia and   LQ.liqtipo = EL.liqtipo WHERE   EL.loaano = " +
                          a + " AND   EL.loaanoliq = EL.loaano AND   LQ.loaanoemp <> LQ.loaano") +
               " union " +
               branch("EL", lq, "EL.lesdata", ProcLiquidadoEstorno, "EL.lesvalor",
                      "weo.tbliquidacaoest EL LEFT JOIN   weo.tbliquidacao LQ ON   LQ.clicodigo "
                      "= EL.clicodigo and   LQ.loaano = EL.loaano and   LQ.liqtipo = "
                      "EL.liqtipo and   LQ.liqsequencia = EL.liqsequencia WHERE   EL.loaano = " +
                          a + " AND   EL.loaanoliq <> EL.loaano AND   LQ.loaanoemp <> EL.loaano") +
               " union " +
               branch("OP", lq, "OP.pagdata", NaoProcPago, "OP.pagvalor",
                      opLq + unprocessedPayment) +
               " union " +
               branch("OP", lq, "EO.petdata", NaoProcPagoEstorno, "EO.petvalor",
                      opEoLq + unprocessedPayment) +
               " union " +
               branch("OP", lq, "OP.pagdata", ProcPago, "OP.pagvalor", opLq + processedPayment) +
               " union " +
               branch("OP", lq, "EO.petdata", ProcPagoEstorno, "EO.petvalor",
                      opEoLq + processedPayment) +
               " union " +
               branch("AE", ae, "AE.estdata", NaoProcCancelado, "AE.estvalor",
                      "weo.tbempenhoest AE WHERE   AE.loaano = " + a +
                          " AND   AE.loaanoemp <> AE.loaano AND   AE.empsub = 0 AND   "
                          "AE.esttipocancresto = 2") +
               " union " +
               branch("AE", ae, "AE.estdata", ProcCancelado, "AE.estvalor",
                      "weo.tbempenhoest AE WHERE   AE.loaano = " + a +
                          " AND   AE.loaanoemp <> AE.loaano AND   AE.empsub = 0 AND   "
                          "AE.esttipocancresto = 1") +
               ") mv GROUP BY   1,2,3,4,5 ORDER BY   1,2,3,4,5";
    });
}

// Eight branches are joined here. None feeds ProcLiquidadoEstorno, so vlprocessadoliquidadoestorno
// comes out as 0 for this source.
Variant betha() {
    return movements(3, [](const RunSettings& s) {
        // Cuts the last two characters, which hold the year in i_empenhos_ant: "12319" gives
        // number "123". The argument is pasted in twice, so it has to be a plain column or
        // expression.
        auto noSuffix = [](const std::string& c) {
            return "substr(" + c + ",1,length(" + c + ")-2)";
        };
        // `main` is the alias that supplies year, unit and valor, and it must appear in `from`.
        // The grouping repeats the full expressions instead of positions, so a change to a
        // selected key expression has to reach GROUP BY as well; passing both from the same
        // parameter takes care of that.
        auto branch = [](const std::string& main, const std::string& year,
                         const std::string& number, const std::string& month, Amount fed,
                         const std::string& from) {
            return "SELECT   " + main + ".ano_exerc AS cdanoexercicio,   " + main +
                   ".i_entidades AS cdunidadegestora,   " + year + " AS cdanoresto,   " + number +
                   " AS nrresto,   " + month + " AS cdmesmovimento,   " +
                   amounts(fed, "sum(" + main + ".valor)") + " FROM   " + from + " GROUP BY   " +
                   main + ".ano_exerc,   " + main + ".i_entidades,   " + year + ",   " + number +
                   ",   " + month;
        };
        // In this join RE stands for sapo.empenhos_ant, while in the joins below it stands for
        // sapo.restos. The two meanings cannot meet in one branch. LQ must already be in the FROM
        // text before this piece is added.
        const std::string reLq =
            "LEFT JOIN   sapo.empenhos_ant RE ON   RE.ano_exerc = LQ.ano_exerc AND   "
            "RE.i_entidades = LQ.i_entidades AND   RE.i_empenhos_ant = LQ.i_empenhos_ant ";
        // Takes the last two characters and puts '20' in front: "12319" has length 5, so substr
        // starts at 4 and gives "19", hence "2019". It covers years from 2000 to 2099 only. It is
        // used where RE is sapo.restos; the branches based on empenhos_ant or ordens_ant read
        // ano_desp instead.
        const std::string restoYear =
            "'20'||substr(RE.i_empenhos_ant,length(RE.i_empenhos_ant)-1,2)";
        // Goes from the payable RE to its liquidation, the opposite direction of the join above.
        // RE must come first in the FROM text, so in the branch for payment reversals it follows
        // reAn.
        const std::string lqRe =
            "LEFT JOIN   sapo.liquidacao_ant LQ ON   LQ.ano_exerc = RE.ano_exerc AND   "
            "LQ.i_entidades = RE.i_entidades AND   LQ.i_liquidacao_ant = RE.i_liquidacao_ant ";
        // A reversal row AN does not carry the commitment number or the payable type, so RE is
        // joined to supply both.
        const std::string reAn =
            "LEFT JOIN   sapo.restos RE ON   RE.ano_exerc = AN.ano_exerc AND "
            "  RE.i_entidades = AN.i_entidades AND   RE.i_restos = AN.i_restos ";
        // Processed payables get their commitment year and number from the earlier payment order
        // OA, through ano_desp and cod_empenhos, without cutting them out of a combined code.
        const std::string oaRe =
            "LEFT JOIN   sapo.ordens_ant OA ON   OA.ano_exerc = RE.ano_exerc AND   OA.i_entidades "
            "= RE.i_entidades AND   OA.i_ordens_ant= RE.i_ordens_ant ";
        // Holds the WHERE keyword itself, so it has to be the last piece of a branch, after all
        // joins. Payments and payment reversals share it, so both select the same processed
        // payables: type 'P', with an earlier order and a payment date.
        const std::string paidProcessed =
            "WHERE   RE.tipo_resto = 'P' AND   RE.i_ordens_ant IS NOT "
            "NULL AND   RE.data_pagamento IS NOT NULL";
        // The branches read every year and keep ano_exerc as a grouping key; the year is chosen
        // only in the outer WHERE. That key must therefore stay in each branch, or years would be
        // mixed. A liquidation reversal counts as unprocessed when it falls in the same calendar
        // year as the liquidation. There is no filter by month.
        return "SELECT   C1.cdanoexercicio,   C1.cdunidadegestora,   C1.cdanoresto,   C1.nrresto,  "
               " "
               "C1.cdmesmovimento" +
               sums("sum(C1.%)") + " FROM   (" +
               branch("LQ", "RE.ano_desp", noSuffix("RE.i_empenhos_ant"),
                      "month(LQ.data_liquidacao)", NaoProcLiquidado,
                      "sapo.liquidacao_ant LQ " + reLq) +
               " UNION " +
               branch("EL", "RE.ano_desp", noSuffix("RE.i_empenhos_ant"), "month(EL.data_anulacao)",
                      NaoProcLiquidadoEstorno,
                      "sapo.anl_liquidacoes_ant EL LEFT JOIN   sapo.liquidacao_ant LQ ON   "
                      "LQ.ano_exerc = EL.ano_exerc AND   LQ.i_entidades = EL.i_entidades AND   "
                      "LQ.i_liquidacao_ant = EL.i_liquidacao_ant " +
                          reLq + "WHERE   year(EL.data_anulacao) = year(lq.data_liquidacao)") +
               " UNION " +
               branch("RE", restoYear, noSuffix("RE.i_empenhos_ant"), "month(RE.data_pagamento)",
                      NaoProcPago,
                      "sapo.restos RE " + lqRe +
                          "LEFT JOIN   sapo.empenhos_ant EM ON   EM.i_entidades = "
                          "LQ.i_entidades AND   EM.i_empenhos_ant = LQ.i_empenhos_ant AND   "
                          "EM.ano_exerc = LQ.ano_exerc WHERE   RE.data_pagamento IS NOT NULL AND "
                          "  RE.tipo_resto = 'N'") +
               " UNION " +
               branch("AN", restoYear, noSuffix("RE.i_empenhos_ant"), "month(AN.data)",
                      NaoProcPagoEstorno,
                      "sapo.anl_restos AN " + reAn + lqRe +
                          "LEFT JOIN   sapo.empenhos_ant EM ON   EM.i_empenhos_ant = "
                          "LQ.i_empenhos_ant AND   EM.ano_exerc = AN.ano_exerc WHERE   "
                          "RE.tipo_resto = 'N'") +
               " UNION " +
               branch("RE", "OA.ano_desp", "OA.cod_empenhos", "month(RE.data_pagamento)", ProcPago,
                      "sapo.restos RE " + oaRe + paidProcessed) +
               " UNION " +
               branch("AN", "OA.ano_desp", "OA.cod_empenhos", "month(AN.data)", ProcPagoEstorno,
                      "sapo.anl_restos AN " + reAn + oaRe + paidProcessed) +
               " UNION " +
               branch("CR", "EM.ano_desp", noSuffix("CR.i_empenhos_ant"),
                      "month(CR.data_cancelamento)", NaoProcCancelado,
                      "sapo.canc_restos CR LEFT JOIN   sapo.empenhos_ant EM ON   EM.ano_exerc = "
                      "CR.ano_exerc AND   EM.i_entidades = CR.i_entidades AND   "
                      "EM.i_empenhos_ant = CR.i_empenhos_ant WHERE   CR.tipo_documento = 'N'") +
               " UNION " +
               branch("CR", "OA.ano_desp", "OA.cod_empenhos", "month(CR.data_cancelamento)",
                      ProcCancelado,
                      "sapo.canc_restos CR LEFT JOIN   sapo.ordens_ant OA ON   OA.ano_exerc = "
                      "CR.ano_exerc AND   OA.i_entidades = CR.i_entidades AND   "
                      "OA.i_ordens_ant = CR.i_ordens_ant WHERE   CR.tipo_documento = 'P'") +
               ") C1 WHERE   C1.cdanoexercicio = " + s.ano +
               " GROUP BY   1,2,3,4,5 ORDER BY   1,2,3,4,5";
    });
}

Variant pronim() {
    // The second name differs from the table's: vlnaoprocliqestorno. The list is used for the
    // aliases inside the query and again by movements() to read the rows, so both sides stay in
    // step. Its order must remain that of kAmounts.
    const std::vector<std::string> columns = {
        "vlnaoprocessadoliquidado", "vlnaoprocliqestorno",        "vlprocessadoliquidadoestorno",
        "vlnaoprocessadopago",      "vlnaoprocessadopagoestorno", "vlprocessadopago",
        "vlprocessadopagoestorno",  "vlnaoprocessadocancelado",   "vlprocessadocancelado"};
    // The query lambda takes its own copy of the list, because it is stored in the variant and
    // runs after this function has returned. The inner lambdas can hold references, as they live
    // only during one call.
    Variant v = movements(
        4,
        [columns](const RunSettings& s) {
            // The branches are not grouped, so they need UNION ALL: two liquidations of 100 for
            // the same payable and month are equal rows, and a plain UNION would keep one and give
            // 100 instead of 200.
            auto branch = [&s, &columns](const std::string& view, const std::string& kind,
                                         Amount fed, const std::string& value) {
                std::string out =
                    "SELECT   cdUnidadeGestora AS cdunidadegestora,   dtAnoEmissao AS "
                    "cdanoresto,   nrEmpenho AS nrresto,   DATEPART(month, dtmovimento) AS "
                    "cdmesmovimento";
                // amounts() is not used here because it always writes the names of kAmounts, while
                // this source needs its own list.
                for (int i = 0; i < 9; ++i)
                    out += ",   " + (i == fed ? value : std::string("0")) + " AS " + columns[i];
                out += " FROM   dbo." + view + " WHERE   dtMovimento >= '" + s.ano + "-01-01' ";
                // An empty kind means no filter, as for the liquidations, which feed only the
                // unprocessed column. Otherwise -1 selects the unprocessed rows and 0 the
                // processed ones, so a view serving both is read twice.
                if (!kind.empty())
                    out += "AND   inMovimentoRestos = " + kind + " ";
                return out;
            };
            std::string outer =
                "SELECT   cdunidadegestora,   cdanoresto,   nrresto,   "
                "cdmesmovimento";
            for (const std::string& c : columns)
                outer += ",   sum(" + c + ") AS " + c;
            // Each branch ends in a space, which is why UNION ALL can follow directly.
            // Cancellations read the same amount column as payments, but from their own view, so
            // the view name alone keeps the two apart.
            return outer + " FROM   (" +
                   branch("DATAVIEW_LIQUIDADO_RESTOS", "", NaoProcLiquidado, "vlLiquidacaoRestos") +
                   "UNION ALL " +
                   branch("DATAVIEW_LIQUIDADO_RESTOS_ESTORNO", "-1", NaoProcLiquidadoEstorno,
                          "vlEstornoLiquidacaoRestos") +
                   "UNION ALL " +
                   branch("DATAVIEW_LIQUIDADO_RESTOS_ESTORNO", "0", ProcLiquidadoEstorno,
                          "vlEstornoLiquidacaoRestos") +
                   "UNION ALL " +
                   branch("DATAVIEW_BAIXA_RESTOS", "-1", NaoProcPago, "vlBaixaRestosComRetencao") +
                   "UNION ALL " +
                   branch("DATAVIEW_BAIXA_RESTOS_ESTORNO", "-1", NaoProcPagoEstorno,
                          "vlEstornoBaixaRestos") +
                   "UNION ALL " +
                   branch("DATAVIEW_BAIXA_RESTOS", "0", ProcPago, "vlBaixaRestosComRetencao") +
                   "UNION ALL " +
                   branch("DATAVIEW_BAIXA_RESTOS_ESTORNO", "0", ProcPagoEstorno,
                          "vlEstornoBaixaRestos") +
                   "UNION ALL " +
                   branch("DATAVIEW_CANCELAMENTO_RESTOS", "-1", NaoProcCancelado,
                          "vlBaixaRestosComRetencao") +
                   "UNION ALL " +
                   branch("DATAVIEW_CANCELAMENTO_RESTOS", "0", ProcCancelado,
                          "vlBaixaRestosComRetencao") +
                   ") mv GROUP BY   cdunidadegestora,   cdanoresto,   nrresto,   cdmesmovimento "
                   "ORDER BY   1,2,3,4";
        },
        columns);
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    // The second and third names end in "est" here. The table's second name has 31 characters,
    // more than the 30 that Oracle traditionally allows for an identifier, and this source can run
    // on Oracle.
    const std::vector<std::string> columns = {
        "vlnaoprocessadoliquidado", "vlnaoprocessadoliquidadoest", "vlprocessadoliquidadoest",
        "vlnaoprocessadopago",      "vlnaoprocessadopagoestorno",  "vlprocessadopago",
        "vlprocessadopagoestorno",  "vlnaoprocessadocancelado",    "vlprocessadocancelado"};
    // No union is needed: one pass over fichaempenho yields all nine amounts, as its rows hold the
    // different values side by side.
    return movements(
        5,
        [](const RunSettings& s) {
            // Decides which column receives a liquidation reversal or a cancellation; the other
            // one gets 0. Because it is used outside the sums, em.idsituacaorestos has to be part
            // of the grouping.
            const std::string processed = "em.idsituacaorestos = 1";
            // Cancellations net of their own reversals: 100 cancelled and 30 taken back leave 70
            // as the starting value for both cancellation columns.
            const std::string cancelled = "sum(fi.valoranulacoes) - sum(fi.valorestanulacoes)";
            // Payments are split by subtraction: of 100 paid with 30 under valorpagoproc, 70 go to
            // the unprocessed column and 30 to the processed one. The conditions on fi drop
            // payables without ledger rows despite the left join. The month filter matches the
            // clearing, so no earlier month comes back. Oracle does not group by column position,
            // so it gets the six expressions written out; that list and the first six selected
            // columns must change together.
            return "select   rp.entidade as cdunidadegestora,   rp.exercicio as cdanoexercicio,   "
                   "rp.exercicioempenho as cdanoresto,   rp.empenho as nrresto,   "
                   "em.idsituacaorestos,   extract(month from fi.data) as cdmesmovimento,   "
                   "sum(fi.valorliquidacoes) as vlnaoprocessadoliquidado,   case when " +
                   processed +
                   " then 0 else sum(fi.valorestliquidacoes) end as vlnaoprocessadoliquidadoest,   "
                   "case when " +
                   processed +
                   " then sum(fi.valorestliquidacoes) else 0 end as vlprocessadoliquidadoest,   "
                   "sum(fi.valorpagamento) - sum(fi.valorpagoproc) as vlnaoprocessadopago,   "
                   "sum(fi.valorestpagamento) - sum(fi.valorestpagoproc) as "
                   "vlnaoprocessadopagoestorno,   sum(fi.valorpagoproc) as vlprocessadopago,   "
                   "sum(fi.valorestpagoproc) as vlprocessadopagoestorno,   case when " +
                   processed + " then 0 else " + cancelled +
                   " - sum(fi.valorcancelamentoproc) - sum(fi.valorestcancelamentoproc) end as "
                   "vlnaoprocessadocancelado,   case when " +
                   processed + " then " + cancelled +
                   " + sum(fi.valorcancelamentoproc) - sum(fi.valorestcancelamentoproc) else 0 end "
                   "as vlprocessadocancelado from   siscop.restosapagar rp left join   "
                   "siscop.empenho em on   em.entidade = rp.entidade AND   em.exercicio = "
                   "rp.exercicioempenho AND   em.empenho = rp.empenho left join   "
                   "siscop.fichaempenho fi on   fi.entidade = rp.entidade and   fi.exercicio = "
                   "rp.exercicioempenho and   fi.empenho = rp.empenho where   rp.exercicio = " +
                   s.ano +
                   " and   fi.exercicio < rp.exercicio and   extract(month from fi.data) >= " +
                   QuotedStr(s.mes) + " and   extract(year from fi.data) >= rp.exercicio " +
                   (elotechOracle(s) ? "group by   rp.entidade, rp.exercicio, rp.exercicioempenho, "
                                       "rp.empenho, em.idsituacaorestos, extract(month from "
                                       "fi.data) "
                                     : std::string("group by  ") + "  1,2,3,4,5,6  ") +
                   "order by   1,2,3,4,5";
        },
        columns);
}

Variant publica() {
    return movements(6, [](const RunSettings& s) {
        // Read from January whatever the start month: the payables item of this source deletes
        // every movement of the year, so months before the start month must come back too; the
        // months kept by a run of this item alone are refused as present.
        const std::string liquidationType =
            "(SELECT mm.tp_movimento FROM empenho_movimento ee LEFT JOIN movimento mm ON "
            "mm.id_movimento = ee.id_movimento WHERE ee.id_movimento = "
            "em.liquidacao_id_movimento)";
        // Returns one row per accounting movement, ungrouped, which makes UNION ALL necessary to
        // keep equal movements. Only movements booked in the chosen year count, through
        // ct.exercicio_id_exercicio. `condition` is added after the WHERE, so it must be empty or
        // start with AND.
        auto branch = [&s](const std::string& types, const std::string& condition,
                           const std::string& amountColumns) {
            return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   ex.nr_ano AS "
                   "cdanoexercicio,   EXTRACT(MONTH FROM ct.dt_contabil_movimento) AS "
                   "cdmesmovimento,   extract(YEAR FROM ep.dt_emissao) AS cdanoresto,   "
                   "ep.nr_documento AS nrresto,   " +
                   amountColumns +
                   " FROM   exercicio ex INNER JOIN   empenho_resto er ON   "
                   "er.exercicio_id_exercicio = ex.id_exercicio INNER JOIN   empenho_movimento "
                   "em ON   em.empenho_id_empenho = er.empenho_id_empenho INNER JOIN   movimento "
                   "mv ON   mv.id_movimento = em.id_movimento INNER JOIN   contabil_movimento ct "
                   "ON   ct.id_contabil_movimento  = mv.contabil_id_contabil_movimento INNER JOIN "
                   "  empenho ep ON   ep.id_empenho = em.empenho_id_empenho INNER JOIN   "
                   "unidade_gestora ug ON   ug.id_unidade_gestora = mv.unidade_gestora_id WHERE   "
                   "nr_ano = " +
                   QuotedStr(s.ano) +
                   " AND   EXTRACT(MONTH FROM ct.dt_contabil_movimento) >= 1 AND   "
                   "ct.exercicio_id_exercicio = ex.id_exercicio AND   mv.vl_movimento <> 0 AND   "
                   "mv.tp_movimento IN(" +
                   types + ") " + condition + " ";
        };
        // Liquidations and cancellations feed two columns each, by movement or cancellation type.
        auto twoColumns = [](Amount first, const std::string& firstValue, Amount second,
                             const std::string& secondValue) {
            // Works like amounts() but with two filled positions, so a single scan of the joined
            // tables can serve two columns. The output has the same nine names in the same order,
            // as the union requires.
            std::string out;
            for (int i = 0; i < 9; ++i) {
                const std::string value = i == first    ? firstValue
                                          : i == second ? secondValue
                                                        : "0.00";
                out += std::string(i ? ",   " : "") + value + " AS " + kAmounts[i];
            }
            return out;
        };
        // The branch reads types 46 and 47 together, and the CASE sends 46 to the liquidated
        // column and 47 to its reversal. A movement of type 46 worth 100 gives 100 and 0.00.
        const std::string liquidated = twoColumns(
            NaoProcLiquidado, "CASE WHEN mv.tp_movimento = 46 THEN mv.vl_movimento ELSE 0.00 END",
            NaoProcLiquidadoEstorno,
            "CASE WHEN mv.tp_movimento = 47 THEN mv.vl_movimento ELSE 0.00 END");
        // Cancellation type 0 feeds the unprocessed column and 2 the processed one. Any other type
        // leaves both at 0.00 but still produces a row for its payable and month.
        const std::string cancelled =
            twoColumns(NaoProcCancelado,
                       "CASE WHEN em.tp_cancelamento_resto = 0 THEN mv.vl_movimento ELSE 0.00 END",
                       ProcCancelado,
                       "CASE WHEN em.tp_cancelamento_resto = 2 THEN mv.vl_movimento ELSE 0.00 END");
        // Type 43 of the linked liquidation marks a payment as processed. When there is no linked
        // liquidation the subquery is null, and then neither this condition nor its opposite
        // holds, so the movement enters none of the payment branches.
        const std::string notProcessed = "AND   " + liquidationType + " <> 43";
        const std::string processed = "AND   " + liquidationType + " = 43";
        // Types 48 and 60 are payments and 49 their reversal; each is read twice, with opposite
        // conditions, so a movement lands in one column at most. No branch feeds
        // ProcLiquidadoEstorno, so that amount is 0 for this source.
        return "SELECT   cdunidadegestora,   cdanoexercicio,   cdmesmovimento,   cdanoresto,   "
               "nrresto" +
               sums() + " FROM   (" + branch("46,47", "", liquidated) + "UNION ALL " +
               branch("48,60", notProcessed, amounts(NaoProcPago, "mv.vl_movimento", "0.00")) +
               "UNION ALL " +
               branch("49", notProcessed, amounts(NaoProcPagoEstorno, "mv.vl_movimento", "0.00")) +
               "UNION ALL " +
               branch("48,60", processed, amounts(ProcPago, "mv.vl_movimento", "0.00")) +
               "UNION ALL " +
               branch("49", processed, amounts(ProcPagoEstorno, "mv.vl_movimento", "0.00")) +
               "UNION ALL " + branch("66", "", cancelled) + ") mx GROUP BY   1,2,3,4,5";
    });
}

Variant equiplano() {
    return movements(8, [](const RunSettings& s) {
        const std::string y = QuotedStr(s.ano);
        // `from` must already contain a WHERE, because a further AND is appended to it, and it
        // must define the alias EP. Rows are not grouped and carry the full date as DTMOVIMENTO;
        // the outer query takes the month from it.
        auto branch = [](const std::string& date, Amount fed, const std::string& value,
                         const std::string& from) {
            return "SELECT   EP.CODENTIDADE AS CDUNIDADEGESTORA,   EP.EXERCICIOEMPENHO AS "
                   "CDANORESTO,   EP.NUMEROEMPENHO AS NRRESTO,   " +
                   date + " AS DTMOVIMENTO,   " + amounts(fed, value, "0", true) + " FROM   " +
                   from + " AND   EP.IDEMPENHOORIGINAL IS NOT NULL ";
        };
        // Shared by both liquidation reversal columns. It filters by the year of the reversal and
        // leaves the year of the liquidation open, to be set by ofYear or before.
        const std::string estLiq =
            "SCP55_ESTORNOLIQUIDACAO EL INNER JOIN   SCP55_LIQUIDACAO LQ ON   LQ.IDLIQUIDACAO = "
            "EL.IDLIQUIDACAO INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHO = LQ.IDEMPENHO WHERE "
            "  EL.EXERCICIO = " +
            y;
        // The date comes from PE and the value from PG, so a payment belongs to the month in which
        // it was carried out.
        const std::string paid =
            "SCP55_PAGAMENTO PG INNER JOIN   SCP55_PAGAMENTOEFETIVADO PE ON   PE.IDPAGAMENTO = "
            "PG.IDPAGAMENTO INNER JOIN   SCP55_LIQUIDACAO LQ ON   LQ.IDLIQUIDACAO = "
            "PG.IDLIQUIDACAO "
            "INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHO = LQ.IDEMPENHO WHERE   PG.EXERCICIO "
            "= " +
            y;
        const std::string paidBack =
            "SCP55_ESTPAG AP INNER JOIN   SCP55_PAGAMENTO PG ON   PG.IDPAGAMENTO = AP.IDPAGAMENTO "
            "INNER JOIN   SCP55_PAGAMENTOEFETIVADO PE ON   PE.IDPAGAMENTO = PG.IDPAGAMENTO INNER "
            "JOIN   SCP55_LIQUIDACAO LQ ON   LQ.IDLIQUIDACAO = PG.IDLIQUIDACAO INNER JOIN   "
            "SCP55_EMPENHO EP ON   EP.IDEMPENHO = LQ.IDEMPENHO WHERE   EP.EXERCICIO = " +
            y;
        // These two conditions separate unprocessed from processed. For 2020, a liquidation of
        // 2020 meets the first and one of 2019 the second; one row cannot meet both. They can be
        // appended only to a text that joins LQ.
        const std::string ofYear = " AND   LQ.EXERCICIOLIQUIDACAO = " + y;
        const std::string before = " AND   LQ.EXERCICIOLIQUIDACAO < " + y;
        // The type of reversal is left to the caller: 6 feeds the unprocessed cancellation and 5
        // the processed one. There is no liquidation in this join, so ofYear and before cannot be
        // used with it.
        const std::string reversal =
            "SCP55_ESTORNOEMPENHO AE INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHO = "
            "AE.IDEMPENHO WHERE   AE.EXERCICIO = " +
            y;
        // The month filter sits outside the union and so covers the nine branches at once,
        // starting at the same month as the clearing. COALESCE turns a sum over nothing but null
        // values into 0.
        return "SELECT   RP.CDUNIDADEGESTORA,   " + y +
               " AS CDANOEXERCICIO,   RP.CDANORESTO,   RP.NRRESTO,   EXTRACT(MONTH FROM "
               "RP.DTMOVIMENTO) AS CDMESMOVIMENTO" +
               sums("COALESCE(SUM(%),0)", true) + " FROM   (" +
               branch("LQ.DATA", NaoProcLiquidado, "LQ.VALOR",
                      "SCP55_EMPENHO EP INNER JOIN   SCP55_LIQUIDACAO LQ ON   LQ.IDEMPENHO = "
                      "EP.IDEMPENHO WHERE   EP.EXERCICIO = " +
                          y + ofYear) +
               "UNION ALL " +
               branch("EL.DATA", NaoProcLiquidadoEstorno, "EL.VALOR", estLiq + ofYear) +
               "UNION ALL " + branch("EL.DATA", ProcLiquidadoEstorno, "EL.VALOR", estLiq + before) +
               "UNION ALL " + branch("PE.DATA", NaoProcPago, "PG.VALOR", paid + ofYear) +
               "UNION ALL " + branch("PE.DATA", ProcPago, "PG.VALOR", paid + before) +
               "UNION ALL " + branch("AP.DATA", ProcPagoEstorno, "AP.VALOR", paidBack + before) +
               "UNION ALL " + branch("AP.DATA", NaoProcPagoEstorno, "AP.VALOR", paidBack + ofYear) +
               "UNION ALL " +
               branch("AE.DATA", NaoProcCancelado, "AE.VALOR",
                      reversal + " AND   AE.IDTIPOESTORNOEMPENHO = 6") +
               "UNION ALL " +
               branch("AE.DATA", ProcCancelado, "AE.VALOR",
                      reversal + " AND   AE.IDTIPOESTORNOEMPENHO = 5") +
               ") RP WHERE   EXTRACT(MONTH FROM RP.DTMOVIMENTO) >= " + QuotedStr(s.mes) +
               " GROUP BY   1,2,3,4,5";
    });
}

}  // namespace

// The unit is built on the first call and the same object is returned afterwards, so the reference
// stays valid while the program runs. The variants hold functions that receive the settings on
// each run; year and month are therefore not fixed when the unit is built.
const Unit& UniMovResPag() {
    static const Unit unit{"UniMovResPag",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
