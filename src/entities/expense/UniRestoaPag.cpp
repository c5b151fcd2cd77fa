// Payables carried over (restos a pagar): every commitment of an earlier year still owed when
// the synchronization year begins, with what had been cancelled, liquidated and paid before it.
// IPM, Betha Sapo and e-Pública replace the year and register each payable's creditor in the
// person registry; Pronim, Elotech and Equiplano only insert, without creditor.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/expense/ExpenseExecutionQueries.h"
#include "entities/expense/PayableCreditors.h"
#include "entities/persons/UniCadPessoa.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;
using namespace orvane::entities::expense;

namespace {

const char* const kCaption = "Sincronizando Restos a Pagar...";
const char* const kPrefix = "Erro ao sincronizar os Restos a Pagar. ";

// The order here is the order of the codes in the progress caption. It has no effect on the
// insert, whose columns are listed in payables().
const std::vector<std::string> kCodes = {"cdorgao",
                                         "cdunidade",
                                         "cdfuncao",
                                         "cdsubfuncao",
                                         "cdprograma",
                                         "cdprojetoatividade",
                                         "cdcontadespesaanalitica",
                                         "cdvinculorecurso"};

// Joins the codes with dots, for example 2.5.4.122.1.2001, then the account and the resource link.
// The separator depends on whether the caption is still empty, not on the position, so empty codes
// at the start leave no leading dot, while an empty code further on leaves two dots in a row.
std::string codesCaption(const SourceRow& row) {
    std::string caption;
    for (const std::string& c : kCodes)
        caption += (caption.empty() ? "" : ".") + row[c];
    return caption;
}

// The new id of a variant that keeps the year, computed by the insert.
const std::string kComputedId =
    "(select coalesce(max(idrestoapagar)+1,1) from shcontabil.tbrestoapagar)";

// The insert: with creditor and description for the replacing variants; `zeroCancelledAndPaid`
// writes 0 for the two amounts a source does not know (Pronim).
Variant payables(int empresa, SqlText query, bool withCreditor, bool zeroCancelledAndPaid = false,
                 Expr account = colText("cdcontadespesaanalitica")) {
    // Columns and values are two lists built side by side, and every step below must extend both
    // by one entry in the same order. The managing unit is resolved by a subselect, which yields
    // NULL when no unit has the code.
    std::string columns = "idrestoapagar, cdanoexercicio, idunidadegestora, cdanoresto, nrresto";
    std::string values =
        kComputedId +
        ", $1, (SELECT "
        "idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = $2), $3, $4";
    // These four fill $1 to $4 of the text above, so their order is fixed. Everything after them
    // is numbered by add().
    std::vector<Expr> params = {anoSincronizacao(), colText("cdunidadegestora"),
                                colText("cdanoresto"), colText("nrresto")};
    // Adds one column with its value and parameter. The sql argument is a template whose first $
    // is replaced by the numbered placeholder: for the sixth parameter, ucword($) becomes
    // ucword($6), and the default gives plain $6.
    auto add = [&](const std::string& column, Expr e, const std::string& sql = "$") {
        // The expression is stored before the number is taken, since placeholders count from 1 and
        // the new size of the list is exactly the number of the entry just added.
        params.push_back(std::move(e));
        const std::string n = "$" + std::to_string(params.size());
        columns += ", " + column;
        values +=
            ", " +
            (sql == "$" ? n : sql.substr(0, sql.find('$')) + n + sql.substr(sql.find('$') + 1));
    };
    // These two take $5 and $6 and push the later parameters up by two: cdorgao is $7 with a
    // creditor and $5 without. No placeholder after this point can therefore be written as a fixed
    // number.
    if (withCreditor) {
        // None of the queries selects idpessoa. It has to come from the person lookup, so a
        // variant that asks for the creditor must also set one in its lookups.
        add("idpessoa", TextoOuNull(colText("idpessoa")));
        add("dsobjeto", colText("dsobjeto"), "ucword($)");
    }
    // The source alias and the target column share one name for these six codes, so a query has to
    // use exactly these aliases.
    for (const char* c :
         {"cdorgao", "cdunidade", "cdfuncao", "cdsubfuncao", "cdprograma", "cdprojetoatividade"})
        add(c, colText(c));
    // The account can be replaced by the caller because one source needs a fallback for an empty
    // one. By default it is the query's own column.
    add("cdcontadespesaanalitica", std::move(account));
    add("cdvinculorecurso", colText("cdvinculorecurso"));
    add("vloriginal", FormataNumeroSql(colText("vloriginal")));
    // The two zeros are literals and take no parameter, so the numbering continues without a gap:
    // for Pronim the original amount is $13 and the liquidated amount $14. A query used with this
    // flag need not return vlcanceladoanterior or vlpagoanterior.
    if (zeroCancelledAndPaid) {
        columns += ", vlcanceladoanterior";
        values += ", 0";
        add("vlliquidadoanterior", FormataNumeroSql(colText("vlliquidadoanterior")));
        columns += ", vlpagoanterior";
        values += ", 0";
    } else {
        add("vlcanceladoanterior", FormataNumeroSql(colText("vlcanceladoanterior")));
        add("vlliquidadoanterior", FormataNumeroSql(colText("vlliquidadoanterior")));
        add("vlpagoanterior", FormataNumeroSql(colText("vlpagoanterior")));
    }

    // The variant is filled directly here, without UnitParts, because the statement's column list
    // depends on the arguments. Clearing, lookups, pre-filter and drawn ids are left for the
    // caller to set.
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = std::move(query);
    // The statement still computes its own id at this point. replaceYear() later searches for that
    // exact text, so it must go into the values unchanged.
    v.statement = "INSERT INTO shcontabil.tbrestoapagar (" + columns + ") VALUES (" + values + ")";
    v.params = std::move(params);
    // A default that suits sources whose rows are recognised by their codes; Pronim puts its own
    // caption over it.
    v.rowCaption = codesCaption;
    return v;
}

// The replacing variants empty the year's movements and payables first.
Clearing yearClearing() {
    // The order of the two deletions matters. The movements are found through the payables of the
    // year, so if the payables went first the subselect would find none and the movements would
    // stay behind. Both are limited to cdanoexercicio, the year being synchronized, and not to
    // cdanoresto, the year of the commitment.
    Clearing c;
    c.statements = {
        [](const RunSettings& s) {
            return "DELETE FROM shcontabil.tbmovimentorestoapagar WHERE idrestoapagar IN (SELECT "
                   "idrestoapagar FROM shcontabil.tbrestoapagar WHERE cdanoexercicio = " +
                   s.ano + ")";
        },
        [](const RunSettings& s) {
            return "DELETE FROM shcontabil.tbrestoapagar WHERE cdanoexercicio = " + s.ano + " ";
        }};
    return c;
}

// The movements go with the payables they belong to: when the movements item runs right after,
// this item's transaction stays open for it, so the year is never seen (or left) without them.
// Their new ids are drawn by the frame after the clearing, bound after the row's values.
void replaceYear(Variant& v) {
    // Call this once, on a variant that payables() has finished. It needs the complete parameter
    // list to number the id, and it creates the clearing that the callers then adjust.
    v.clearing = yearClearing();
    v.holdsTransactionFor = "UniMovResPag";
    v.drawnIds = DrawnIds{"shcontabil.tbrestoapagar", "idrestoapagar"};
    // The search relies on the computed id being present. On a statement without it, for instance
    // at a second call, find() returns npos and replace() throws std::out_of_range.
    const std::size_t at = v.statement.find(kComputedId);
    // The drawn id takes the number after the last row value. With a creditor there are 18
    // parameters, so it becomes $19. A parameter pushed after this line would claim the same
    // number.
    v.statement.replace(at, kComputedId.size(), "$" + std::to_string(v.params.size() + 1));
}

// IPM pre-filter: one exclusion line per payable of the year already stored, its keys pasted
// into the source query as whole numbers (any other key fails the item).
std::string ipmExclusions(const PresentKeys& present) {
    // The result is a run of conditions that each begin with AND, so it can only follow a WHERE
    // clause that already has a condition. With nothing stored it is empty and the source query is
    // left as it was.
    std::string lines;
    for (std::size_t r = 0; r < present.rowCount(); ++r) {
        // A payable without its managing unit (the join finds none) has nothing to compare.
        if (present.isNull(r, 0) || present.isNull(r, 1) || present.isNull(r, 2))
            continue;
        // The column numbers follow the select list of the pre-filter query in ipm(): 0 is the
        // managing unit, 1 the year of the commitment, 2 its number. A stored payable of unit 1,
        // year 2021, number 457 gives AND NOT(emp.clicodigo = 1 AND emp.loaano = 2021 AND
        // emp.empnro = 457). Reordering that select list would compare the wrong keys without any
        // error in the SQL.
        lines += " AND NOT(emp.clicodigo = " + present.number(r, 0) +
                 " AND emp.loaano = " + present.number(r, 1) +
                 " AND emp.empnro = " + present.number(r, 2) + ") ";
    }
    return lines;
}

// The steps build on each other: payables() makes the insert, replaceYear() adds the clearing and
// the drawn id, and only then can the clearing be adjusted. The pre-filter and the ordering are
// kept apart from the query text, so that text has to end inside its WHERE clause.
Variant ipm() {
    Variant v = payables(
        2,
        [](const RunSettings& s) {
            // The year is the dividing line of the whole query. Cancellations and liquidations
            // count when their budget year is below it, payments when their date falls in an
            // earlier year. A commitment qualifies when it was inscribed by that year and not
            // written off before it. For 2023, one inscribed in 2021 and written off in 2022 is
            // left out, while one written off in 2023 is still included, since it was owed when
            // the year began.
            const std::string& a = s.ano;
            // The creditor's postal code is read as a number: a code beginning with 0 gets its
            // eighth digit back before it is cut.
            return "SELECT   emp.clicodigo AS cdunidadegestora,   " + a +
                   " AS cdanoexercicio,   emp.loaano AS cdanoresto,   emp.empnro AS nrresto,   "
                   "emp.emphistorico AS dsobjeto,   CASE WHEN uni.unitipopessoa = 1 THEN 'F' ELSE "
                   "'J' END AS fltipo,   uni.unicpfcnpj AS cdcpfcnpj,   uni.unirgie AS "
                   "cdrginscricao,   uni.uninomerazao AS nmpessoa,   tlg.tplnome||' '||log.lognome "
                   "AS dsendereco,   uen.unenumero AS dsnumero,   uen.unecomplemento AS "
                   "dscomplemento,   bai.bainome AS nmbairro,   " +
                   ipmPostalCode("uen.cplcep") +
                   " AS cdcep,   cid.cidnome AS nmcidade,   coalesce(unf.estsigla,'') AS flsigla,  "
                   " "
                   "dot.orgcodigo AS cdorgao,   dot.undcodigo AS cdunidade,   dot.tfccodigo AS "
                   "cdfuncao,   dot.tsfcodigo AS cdsubfuncao,   dot.pgrcodigo AS cdprograma,   "
                   "dot.acocodigo AS cdprojetoatividade,   rpad(cast(emp.plncodigo AS varchar), "
                   "19, "
                   "'0') AS cdcontadespesaanalitica,   dot.vincodigo AS cdvinculorecurso,   "
                   "emp.empvalor AS vloriginal,   (SELECT coalesce(sum(est.estvalor),0) FROM "
                   "weo.tbempenhoest est WHERE est.clicodigo = emp.clicodigo AND est.loaanoemp = "
                   "emp.loaano AND est.empnro = emp.empnro AND est.empsub = emp.empsub AND "
                   "est.loaano < " +
                   a +
                   ") AS vlcanceladoanterior,   (SELECT coalesce(sum(liq.liqvalor),0) - "
                   "coalesce(sum(elq.lesvalor),0) FROM weo.tbliquidacao liq LEFT JOIN "
                   "weo.tbliquidacaoest elq ON elq.clicodigo = liq.clicodigo AND elq.loaanoliq = "
                   "liq.loaano AND elq.liqtipo = liq.liqtipo AND elq.liqsequencia = "
                   "liq.liqsequencia AND elq.loaano < " +
                   a +
                   " WHERE liq.clicodigo = emp.clicodigo AND liq.loaanoemp = emp.loaano AND "
                   "liq.empnro = emp.empnro AND liq.loaano < " +
                   a +
                   ") AS vlliquidadoanterior,   (SELECT sum(tpg.pagvalor) - sum(tpg.petvalor) FROM "
                   "(SELECT pag.pagvalor, 0 AS petvalor FROM wfc.tbpagamento pag INNER JOIN "
                   "weo.tbliquidacao liq ON liq.clicodigo = pag.clicodigo AND liq.loaano = "
                   "pag.loaanoliq AND liq.liqtipo = pag.liqtipo AND liq.liqsequencia = "
                   "pag.liqsequencia WHERE liq.loaanoemp = emp.loaano AND liq.empnro = emp.empnro "
                   "AND EXTRACT(YEAR FROM pag.pagdata) < " +
                   a +
                   " UNION ALL SELECT 0 AS pagvalor, epg.petvalor FROM wfc.tbpagamentoest epg "
                   "INNER JOIN wfc.tbpagamento pag ON epg.clicodigo = pag.clicodigo AND epg.loaano "
                   "= pag.loaano AND epg.pagtipoemp = pag.pagtipoemp AND epg.pagnumero = "
                   "pag.pagnumero INNER JOIN weo.tbliquidacao liq ON liq.clicodigo = pag.clicodigo "
                   "AND liq.loaano = pag.loaanoliq AND liq.liqtipo = pag.liqtipo AND "
                   "liq.liqsequencia = pag.liqsequencia WHERE liq.loaanoemp = emp.loaano AND "
                   "liq.empnro = emp.empnro AND EXTRACT(YEAR FROM pag.pagdata) < " +
                   a +
                   ") tpg) AS vlpagoanterior FROM   weo.tbempenho emp LEFT JOIN   wpl.tbdotacao "
                   "dot "
                   "ON   dot.clicodigo = emp.clicodigo AND   dot.loaano = emp.loaano AND   "
                   "dot.dotcodigo = emp.dotcodigo LEFT JOIN   wpl.tbvinculodotacao vid ON   "
                   "vid.loaanodotacao = dot.loaano AND   vid.dotcodigo = dot.dotcodigo AND   "
                   "vid.loaanovinculo = dot.loaano LEFT JOIN   wun.tbunico uni ON   uni.unicodigo "
                   "= emp.unicodigo LEFT JOIN   wun.tbunicoendereco uen ON   uen.unicodigo = "
                   "uni.unicodigo LEFT JOIN   wun.tblogradouro log ON   log.logcodigo = "
                   "uen.logcodigo LEFT JOIN   wun.tbtipolograd tlg ON   tlg.tplcodigo = "
                   "log.tplcodigo LEFT JOIN   wun.tbbairro bai ON   bai.baicodigo = uen.baicodigo "
                   "LEFT JOIN   wun.tbcidade cid ON   cid.cidcodigo = uen.cidcodigo LEFT JOIN   "
                   "wun.tbestado unf ON   unf.estcodigo = cid.estcodigo WHERE   emp.empsub = 0 AND "
                   "  emp.empanoinscresto <= " +
                   a + " AND   (emp.empanobaixaresto IS NULL OR emp.empanobaixaresto >= " + a + ")";
        },
        true);
    // Must come before the next line, because v.clearing holds nothing until this call fills it.
    replaceYear(v);
    v.clearing->unguarded = true;
    // The left join keeps stored payables whose unit cannot be found. They arrive with a NULL
    // first column, which ipmExclusions() skips. The exclusions are written by that function, so
    // the key expression of the pre-filter is not given here.
    v.preFilter = PreFilter{[](const RunSettings& s) {
                                return "SELECT   ug.cdunidadegestora,   rp.cdanoresto,   "
                                       "rp.nrresto FROM   shcontabil.tbrestoapagar rp LEFT JOIN   "
                                       "shcontabil.tbunidadegestora ug ON   ug.idunidadegestora = "
                                       "rp.idunidadegestora WHERE   rp.cdanoexercicio = " +
                                       s.ano + " ";
                            },
                            "", "0", "", ipmExclusions};
    // The ordering is kept out of the query because the exclusion lines extend the WHERE clause
    // and so have to come before it. Positions 1 to 4 are the unit, the synchronization year, the
    // commitment's year and its number.
    v.queryTail = fixedText(" order by 1,2,3,4 ");
    // The document, name and address columns of the query are not part of the insert; they
    // describe the creditor for this lookup.
    v.lookups = {personLookup(ipmCreditor())};
    return v;
}

// Betha Sapo: the payables are the previous-year commitments and payment orders of the year;
// the amounts before the year come from the commitment's own year and the years between.
std::string sapoQuery(const RunSettings& s) {
    // The rows come from C1, which unites two tables: carried-over commitments and carried-over
    // payment orders. UNION, not UNION ALL, is needed because a commitment may be in both, and
    // equal rows must give one payable. The commitment number therefore has to have the same form
    // on both sides: it is cut from i_empenhos_ant in the first and read from cod_empenhos in the
    // second.
    const std::string& a = s.ano;
    // The shared tail of a correlated subquery that finds the commitment in the table of its own
    // year, ano_desp. It starts at FROM, so whoever uses it supplies the select and the closing
    // parenthesis.
    const std::string commitment =
        " FROM sapo.empenhos EM WHERE EM.ano_exerc = C1.ano_desp AND EM.i_entidades = "
        "C1.i_entidades AND EM.i_empenhos = C1.i_empenhos_ant";
    // Used twice: as the vloriginal column and in the final WHERE, where IS NOT NULL drops
    // payables whose commitment is not found in its own year.
    const std::string original = "(SELECT EM.valor" + commitment + ")";
    // The lower half of a year range. The caller writes the year column before it and the upper
    // limit after it, and both ends are exclusive. For a commitment of 2020 and a run for 2023 the
    // range is 2021 and 2022. For a commitment of 2022 it is empty, and the coalesce around the
    // sum turns the missing value into 0.
    const std::string between = " > C1.ano_desp AND ";
    // In the carried-over tables i_empenhos_ant has two more characters at its end than the
    // commitment number it is compared with, so they are cut off: 45721 becomes 457. Without the
    // cut the comparisons with C1.i_empenhos_ant, itself already shortened, would not match.
    auto noSuffix = [](const std::string& c) { return "substr(" + c + ",1,length(" + c + ")-2)"; };
    // This flag selects both the resource link expression and the table joined for it. The two
    // must change together, because the alias rr exists only in the 2023 join and vr only in the
    // other.
    const bool year2023 = a == "2023";
    // Liquidated and paid amounts are built from four parts: the commitment's own year, less its
    // annulments, plus the years between, less theirs. A commitment of 2020 with 600 liquidated
    // that year, 100 annulled and 300 liquidated in 2021 has 800 before 2023. The cancelled amount
    // has two parts, the annulments of the own year and the later cancellations. Each part has its
    // own coalesce, since one NULL would make the whole sum NULL. The appropriation codes come
    // from the commitment's year, not the current one.
    return "SELECT   C1.i_entidades AS cdunidadegestora,   C1.ano_exerc AS cdanoexercicio,   "
           "C1.ano_desp AS cdanoresto,   C1.i_empenhos_ant AS nrresto,   C1.i_despesas AS "
           "cddespesa,   (SELECT CASE WHEN CR.tipo_credor = 'J' THEN "
           "substr(CR.cgc,1,2)||'.'||substr(CR.cgc,3,3)||'.'||substr(CR.cgc,6,3)||'/'||substr(CR."
           "cgc,9,4)||'-'||substr(CR.cgc,13,2) ELSE "
           "substr(CR.cpf,1,3)||'.'||substr(CR.cpf,4,3)||'.'||substr(CR.cpf,7,3)||'-'||substr(CR."
           "cpf,10,2) END FROM sapo.empenhos EM LEFT JOIN sapo.credores CR ON CR.i_entidades = "
           "EM.i_entidades AND CR.i_credores = EM.i_credores WHERE EM.ano_exerc = C1.ano_desp AND "
           "EM.i_entidades = C1.i_entidades AND EM.i_empenhos = C1.i_empenhos_ant) AS cdcpfcnpj,   "
           "(SELECT EM.texto" +
           commitment + ") AS dsobjeto,   " + original +
           " AS vloriginal,   de.i_orgaos AS cdorgao,   de.i_unidades AS cdunidade,   "
           "de.i_funcoes AS cdfuncao,   de.i_subs AS cdsubfuncao,   de.i_programas AS "
           "cdprograma,   coalesce(de.i_proj_ativ,2001) AS cdprojetoatividade,  " +
           bethaAnalyticAccount(s, "de.i_elementos", "C1.elemento_compl") +
           (year2023 ? "coalesce(rr.rec_codigo||rr.i_detalhe_especif_rec,15007000) AS "
                       "cdvinculorecurso,   "
                     : bethaResourceLink("vr", "dr") + " AS cdvinculorecurso,   ") +
           "coalesce(dr.descricao,'Sem detalhamento das destinações de recursos') as "
           "nmvinculorecurso,   coalesce((SELECT sum(ES.valor) FROM sapo.anl_empenhos ES WHERE "
           "ES.ano_exerc = C1.ano_desp AND ES.i_entidades = C1.i_entidades AND ES.i_empenhos = "
           "C1.i_empenhos_ant),0) + coalesce((SELECT sum(CR.valor) FROM sapo.canc_restos CR LEFT "
           "JOIN sapo.ordens_ant oa ON oa.ano_exerc = CR.ano_exerc AND oa.i_entidades = "
           "CR.i_entidades AND oa.i_ordens_ant = CR.i_ordens_ant WHERE CR.i_entidades = "
           "C1.i_entidades AND CR.ano_exerc" +
           between + "CR.ano_exerc < " + a + " AND ((CR.i_empenhos_ant IS NOT NULL AND " +
           noSuffix("CR.i_empenhos_ant") +
           " = C1.i_empenhos_ant) OR (CR.i_empenhos_ant IS NULL AND oa.cod_empenhos = "
           "C1.i_empenhos_ant))),0) AS vlcanceladoanterior,   coalesce((SELECT sum(LQ.valor) FROM "
           "sapo.liquidacao LQ WHERE LQ.ano_exerc = C1.ano_desp AND LQ.i_entidades = "
           "C1.i_entidades AND LQ.ano_empenho = C1.ano_desp AND LQ.i_empenhos = "
           "C1.i_empenhos_ant),0) - coalesce((SELECT sum(AN.valor) FROM sapo.anl_liquidacoes AN "
           "LEFT JOIN sapo.liquidacao LQ ON LQ.ano_exerc = AN.ano_exerc AND LQ.i_entidades = "
           "AN.i_entidades AND LQ.ano_empenho = AN.ano_exerc AND LQ.i_liquidacao = "
           "AN.i_liquidacao WHERE LQ.i_entidades = C1.i_entidades AND LQ.ano_empenho = "
           "C1.ano_desp AND LQ.i_empenhos = C1.i_empenhos_ant),0) + coalesce((SELECT "
           "sum(LQ.valor) FROM sapo.liquidacao_ant LQ INNER JOIN sapo.empenhos_ant EM ON "
           "EM.ano_exerc = LQ.ano_exerc AND EM.i_entidades = LQ.i_entidades AND EM.i_empenhos_ant "
           "= LQ.i_empenhos_ant WHERE LQ.i_entidades = C1.i_entidades AND LQ.ano_exerc" +
           between + "LQ.ano_exerc < " + a + " AND EM.ano_desp = C1.ano_desp AND " +
           noSuffix("EM.i_empenhos_ant") +
           " = C1.i_empenhos_ant),0) - coalesce((SELECT sum(AN.valor) FROM "
           "sapo.anl_liquidacoes_ant AN INNER JOIN sapo.liquidacao_ant LQ ON LQ.ano_exerc = "
           "AN.ano_exerc AND LQ.i_entidades = AN.i_entidades AND LQ.i_liquidacao_ant "
           "=AN.i_liquidacao_ant INNER JOIN sapo.empenhos_ant EM ON EM.ano_exerc = LQ.ano_exerc "
           "AND EM.i_entidades = LQ.i_entidades AND EM.i_empenhos_ant = LQ.i_empenhos_ant WHERE "
           "LQ.i_entidades = C1.i_entidades AND LQ.ano_exerc" +
           between + "LQ.ano_exerc < " + a + " AND EM.ano_desp = C1.ano_desp AND " +
           noSuffix("EM.i_empenhos_ant") +
           " = C1.i_empenhos_ant),0) AS vlliquidadoanterior,   coalesce((SELECT sum(OP.valor) "
           "FROM sapo.ordens OP WHERE OP.data_pagamento IS NOT NULL AND OP.ano_exerc = "
           "C1.ano_desp AND OP.i_entidades = C1.i_entidades AND OP.i_empenhos = "
           "C1.i_empenhos_ant),0) - coalesce((SELECT sum(AO.valor) FROM sapo.anl_ordens AO INNER "
           "JOIN sapo.ordens OP ON OP.ano_exerc = AO.ano_exerc AND OP.i_entidades = "
           "AO.i_entidades AND OP.i_ordens = AO.i_ordens WHERE OP.data_pagamento IS NOT NULL AND "
           "OP.ano_exerc = C1.ano_desp AND OP.i_entidades = C1.i_entidades AND OP.i_empenhos = "
           "C1.i_empenhos_ant),0) + coalesce((SELECT sum(RE.valor) FROM sapo.restos RE LEFT JOIN "
           "sapo.ordens_ant OA ON OA.ano_exerc = RE.ano_exerc AND OA.i_entidades = "
           "RE.i_entidades AND OA.i_ordens_ant = RE.i_ordens_ant WHERE RE.data_pagamento IS NOT "
           "NULL AND RE.i_entidades = C1.i_entidades AND RE.ano_exerc" +
           between + "RE.ano_exerc < " + a + " AND (OA.cod_empenhos = C1.i_empenhos_ant OR " +
           noSuffix("RE.i_empenhos_ant") +
           " = C1.i_empenhos_ant)),0) - coalesce((SELECT sum(AR.valor) FROM sapo.anl_restos AR "
           "INNER JOIN sapo.restos RP ON RP.ano_exerc = AR.ano_exerc AND RP.i_entidades = "
           "AR.i_entidades AND RP.i_restos = AR.i_restos LEFT JOIN sapo.ordens_ant OA ON "
           "OA.ano_exerc = RP.ano_exerc AND OA.i_entidades = RP.i_entidades AND OA.i_ordens_ant = "
           "RP.i_ordens_ant WHERE RP.data_pagamento IS NOT NULL AND RP.i_entidades = "
           "C1.i_entidades AND RP.ano_exerc" +
           between + "RP.ano_exerc < " + a + " AND (OA.cod_empenhos = C1.i_empenhos_ant OR " +
           noSuffix("RP.i_empenhos_ant") +
           " = C1.i_empenhos_ant)),0) AS vlpagoanterior FROM   (SELECT re.ano_exerc, "
           "re.i_entidades, re.ano_desp, re.i_despesas, re.elemento_compl, " +
           noSuffix("re.i_empenhos_ant") +
           " AS i_empenhos_ant FROM sapo.empenhos_ant re UNION SELECT re.ano_exerc, "
           "re.i_entidades, re.ano_desp, re.i_despesas, re.elemento_compl, re.cod_empenhos FROM "
           "sapo.ordens_ant re ORDER BY 1,2,3,4) C1 LEFT JOIN   sapo.despesas de ON   "
           "de.ano_exerc = C1.ano_desp AND   de.i_entidades = C1.i_entidades AND   de.i_despesas = "
           "C1.i_despesas LEFT JOIN   sapo.detalhe_especif_rec dr ON   dr.ano_exerc = "
           "de.ano_exerc AND   dr.i_entidades = de.i_entidades AND   dr.i_detalhe_especif_rec = "
           "de.i_detalhe_especif_rec " +
           (year2023 ? "LEFT JOIN   sapo.relac_recursos rr ON   rr.ano_exerc = " + a +
                           " AND   rr.i_entidades = de.i_entidades AND   rr.rec_codigo_ant = "
                           "de.i_recursos AND   rr.i_detalhe_especif_rec_ant = "
                           "dr.i_detalhe_especif_rec "
                     : std::string("LEFT JOIN   sapo.relac_especif_recursos vr ON   vr.ano_exerc "
                                   "= de.ano_exerc AND   vr.i_entidades = de.i_entidades AND   "
                                   "vr.i_recursos = de.i_recursos ")) +
           "WHERE   C1.ano_exerc = " + a + " AND   " + original + " IS NOT NULL";
}

Variant betha() {
    Variant v = payables(3, sapoQuery, true);
    replaceYear(v);
    // The prefixes follow the order of the statements in yearClearing(): movements first, then
    // payables. Swapping the statements there means swapping these too. The access needs
    // replaceYear() to have run.
    v.clearing->prefixes = {"Erro ao limpar a Movimentação de Restos a Pagar. ",
                            "Erro ao limpar a Inscrição dos Restos a Pagar. "};
    // Two lookups are set, where the other replacing variants have one; the additional one comes
    // first in the list.
    v.lookups = {sapoLinkOffer(), personLookup(sapoCreditor())};
    return v;
}

Variant pronim() {
    // The last two arguments mean no creditor and zero for the cancelled and paid amounts, so the
    // query returns neither those columns nor dsobjeto. There is no replaceYear() call: the
    // statement keeps computing its own id, and the rows already stored for the year stay.
    Variant v = payables(
        4,
        [](const RunSettings& s) {
            // Movements up to and including 1 January of the year are summed: for 2023, one dated
            // 2023-01-01 counts and one dated the day after does not. Commitments whose committed
            // amounts add up to 0 are removed by the HAVING. The project code is cast to an
            // integer, which removes leading zeros. As in the forecast, cdPrograma fills the
            // subfunction and cdSubPrograma the programme.
            return "SELECT   cdUnidadeGestora AS cdunidadegestora,   dtAnoEmissao AS cdanoresto,   "
                   "nrEmpenho AS nrresto,   cdOrgao AS cdorgao,   cdUnidadeOrcamentaria AS "
                   "cdunidade,   cdFuncao AS cdfuncao,   cdPrograma AS cdsubfuncao,   "
                   "cdSubPrograma AS cdprograma,   CAST(cdProjetoAtividade AS integer) AS "
                   "cdprojetoatividade,   '3'+replace(cdnaturezadespesa,'.','')+'000000' AS "
                   "cdcontadespesaanalitica,   cdFonteRecurso AS cdvinculorecurso,   "
                   "sum(vlEmpenhadoPosicaoEmpenho) as vloriginal,   sum(vlInscritoProcessado) as "
                   "vlliquidadoanterior FROM   dbo.DATAVIEW_SALDO_EMPENHO_RESTOS LEFT JOIN   "
                   "dbo.DATAVIEW_NATUREZA_DESPESA ON   "
                   "DATAVIEW_NATUREZA_DESPESA.idNaturezaDespesa = "
                   "DATAVIEW_SALDO_EMPENHO_RESTOS.idNaturezaDespesa WHERE   dtMovimento <= '" +
                   s.ano +
                   "-01-01' GROUP BY   cdUnidadeGestora,   dtAnoEmissao,   nrEmpenho,   cdOrgao,   "
                   "cdUnidadeOrcamentaria,   cdFuncao,   cdPrograma,   cdSubPrograma,   "
                   "cdProjetoAtividade,   cdnaturezadespesa,   cdFonteRecurso HAVING   "
                   "sum(vlEmpenhadoPosicaoEmpenho) <> 0 ORDER BY   1,2,3";
        },
        false, true);
    v.switchDatabase = "";
    // Identifies the payable by year, number and amount, for example 2021 - 457 R$ 1000, in place
    // of the codes that payables() would show.
    v.rowCaption = [](const SourceRow& row) {
        return row["cdanoresto"] + " - " + row["nrresto"] + " R$ " + row["vloriginal"];
    };
    return v;
}

Variant elotech() {
    // Client 221 writes a fixed account where the commitment has none.
    Expr account = [](const SourceRow& row) -> db::Param {
        // Read once into a local text, because the value is both tested and returned.
        const std::string value = row["cdcontadespesaanalitica"];
        // Both conditions have to hold. A commitment of client 221 that has an account keeps it,
        // and for other clients an empty account is passed on as empty text. The fixed account has
        // the 19 digits that stored accounts have.
        if (row.settings().codigoCliente == "221" && value.empty())
            return std::string("3339030010200000000");
        return value;
    };
    // The two flags are spelled out only because the account expression comes after them in the
    // parameter list. Both are false: no creditor is written, and the query supplies all the
    // amounts.
    return payables(
        5,
        [](const RunSettings& s) {
            // The amounts are totals of the commitment's ledger entries dated before the year,
            // with each reversal subtracted. Withheld amounts count as paid: payments of 900 and
            // retentions of 100 with no reversal give 1000. The conditions on fi stand in the
            // WHERE clause, so a payable without an entry before the year gives no row, in spite
            // of the left join.
            const std::string head =
                "select   rp.entidade as cdunidadegestora,   rp.exercicioempenho as cdanoresto,   "
                "rp.empenho as nrresto,   " +
                elotechProgramCodes(s, "em.programatica") +
                ",   '3'||em.despesa||desdobradesp||subdesdobramento||'00000000' as "
                "cdcontadespesaanalitica,   em.fonterecurso as cdvinculorecurso,   sum(fi.valor) "
                "as vloriginal,   sum(fi.valoranulacoes) - sum(fi.valorestanulacoes) + "
                "sum(fi.valorcancelamentoproc) - sum(fi.valorestcancelamentoproc) as "
                "vlcanceladoanterior,   sum(fi.valorliquidacoes) - sum(fi.valorestliquidacoes) as "
                "vlliquidadoanterior,   sum(fi.valorpagamento) + sum(fi.valorretencoes) - "
                "sum(fi.valorestpagamento) as vlpagoanterior from   siscop.restosapagar rp left "
                "join   siscop.fichaempenho fi on   fi.entidade = rp.entidade and   fi.exercicio = "
                "rp.exercicioempenho and   fi.empenho = rp.empenho left join   siscop.empenho em "
                "on   em.entidade = rp.entidade and   em.exercicio = rp.exercicioempenho and   "
                "em.empenho = rp.empenho where   rp.exercicio = " +
                s.ano +
                " and   fi.exercicio < rp.exercicio AND   extract(YEAR FROM fi.data) < "
                "rp.exercicio group by   ";
            // The grouping must cover the eleven columns before the first sum: three keys, six
            // programme codes, the account and the resource link. Oracle does not group by
            // position, so the expressions are repeated there and must match the select list
            // exactly. A new column before the sums has to be added to both branches.
            const std::string grouping =
                elotechOracle(s)
                    ? "rp.entidade, rp.exercicioempenho, rp.empenho, " +
                          elotechProgramGrouping("em.programatica") +
                          ", '3'||em.despesa||desdobradesp||subdesdobramento||'00000000', "
                          "em.fonterecurso"
                    : std::string("1,2,3,4,5,6,7,8,9,10,11");
            // Positions are accepted in ORDER BY by Oracle as well, so this part needs no second
            // form.
            return head + grouping + " order by   1,2";
        },
        false, false, account);
}

// e-Pública: the analytic account by the state's chart (FL_ESTADO).
std::string publicaAccount(const RunSettings& s, std::string& elementTables) {
    // Two results belong together: the returned select expression and, through elementTables, the
    // joins that define the aliases it uses. The caller must put both into the same query. In
    // these two states the joins also refer to de, so they have to come after the joins of the
    // appropriation.
    if (s.estado == "PE" || s.estado == "RN") {
        elementTables =
            "LEFT JOIN   despesa_elemento el ON   el.id_elemento = ep.elemento_id_despesa_elemento "
            "LEFT JOIN   despesa_elemento ee ON   ee.id_elemento = de.elemento_id_elemento LEFT "
            "JOIN   empenho_detalhamento ed ON   ed.empenho_id_empenho = ep.id_empenho LEFT JOIN "
            "  despesa_detalhamento dt ON   dt.id_detalhamento = ed.detalhamento_id_detalhamento ";
        // The element of the commitment has priority and that of the appropriation replaces it
        // when missing. In MySQL concat returns NULL as soon as one part is NULL, so without the
        // CASE a commitment lacking its own element would have no account. Category 3, group 3,
        // modality 90, element 30 and detail 1 give 3339030010000000000: the detail is padded to
        // 01 and ten zeros fill the 19 digits.
        return "concat('3',dc.cd_categoria_economica,gr.cd_grupo,dm.cd_modalidade_aplicacao,CASE "
               "WHEN el.cd_elemento IS NULL THEN ee.cd_elemento ELSE el.cd_elemento "
               "END,lpad(dt.cd_detalhamento,2,'0'),'0000000000') AS cdcontadespesaanalitica";
    }
    // Here the account is a single code from the flat item list, so one join is enough. The form,
    // 3 and the full code and eight zeros, is the one the chart of accounts stores for this state,
    // which lets the two match. A full code of ten digits gives 19.
    if (s.estado == "PR") {
        elementTables =
            "LEFT JOIN   despesa_item di ON   di.id_despesaitem = "
            "ep.despesa_item_id_despesa_item ";
        return "concat('3',di.ds_codigo_completo,'00000000') AS cdcontadespesaanalitica";
    }
    // For other states the commitment's own element is used with no fallback. The detail still
    // comes through empenho_detalhamento, which links the commitment to it.
    elementTables =
        "LEFT JOIN   despesa_elemento el ON   el.id_elemento = ep.elemento_id_despesa_elemento "
        "LEFT JOIN   empenho_detalhamento ed ON   ed.empenho_id_empenho = ep.id_empenho LEFT JOIN "
        "  despesa_detalhamento dt ON   dt.id_detalhamento = ed.detalhamento_id_detalhamento ";
    return "concat('3',dc.cd_categoria_economica,gr.cd_grupo,dm.cd_modalidade_aplicacao,el.cd_"
           "elemento,lpad(dt.cd_detalhamento,2,'0'),'0000000000') AS cdcontadespesaanalitica";
}

Variant publica() {
    Variant v = payables(
        6,
        [](const RunSettings& s) {
            const std::string& a = s.ano;
            std::string elementTables;
            // Has to be a statement of its own before the query is put together. The call fills
            // elementTables as a side effect, and inside one long concatenation the order in which
            // the joins are read and the call is made would not be guaranteed.
            const std::string account = publicaAccount(s, elementTables);
            // Builds a sum of the commitment's movements of the given types. Unlike the other
            // sources, it takes those dated in the synchronization year itself and not the years
            // before. With no matching movement it gives 0.
            auto movements = [&a](const std::string& types) {
                return "(SELECT COALESCE(sum(mv.vl_movimento),0) FROM empenho_movimento  me INNER "
                       "JOIN movimento mv ON mv.id_movimento = me.id_movimento INNER JOIN "
                       "contabil_movimento cm ON cm.id_contabil_movimento = "
                       "mv.contabil_id_contabil_movimento WHERE me.empenho_id_empenho = "
                       "ep.id_empenho AND mv.tp_movimento IN(" +
                       types + ") AND EXTRACT(YEAR FROM cm.dt_contabil_movimento) = " + a + ")";
            };
            // The budget unit code holds two values: its last three digits are the unit and what
            // precedes them is the organ, so 02005 gives organ 2 and unit 5, the conversion to a
            // number removing the zeros. The original amount sums movement types 41 and 43, the
            // liquidated amount type 43 alone: 300 of type 41 and 200 of type 43 give 500 and 200.
            // Cancelled and paid are the constant 0.
            return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   ex.nr_ano AS "
                   "cdanoexercicio,   EXTRACT(YEAR FROM ep.dt_emissao) AS cdanoresto,   "
                   "ep.id_empenho AS idempenho,   ep.nr_documento AS nrresto,   " +
                   publicaFormattedDocument("ps") +
                   " AS cdcpfcnpj,   "
                   "ep.ds_objeto_resumido AS dsobjeto,   "
                   "CONVERT(SUBSTRING(un.cd_unidade_orcamentaria, "
                   "1, LENGTH(un.cd_unidade_orcamentaria)-3),UNSIGNED INTEGER) AS cdorgao,   "
                   "CONVERT(SUBSTRING(un.cd_unidade_orcamentaria, "
                   "LENGTH(un.cd_unidade_orcamentaria)-2, 3),UNSIGNED INTEGER) AS cdunidade,   "
                   "fu.cd_funcao AS cdfuncao,   sf.cd_subfuncao AS cdsubfuncao,   pg.cd_programa "
                   "AS cdprograma,   concat(ac.tp_tipo,ac.cd_acao) AS cdprojetoatividade,   " +
                   account + ",   fr.cd_fonte_recurso AS cdvinculorecurso,   " +
                   movements("41,43") + " AS vloriginal,   0 AS vlcanceladoanterior,   " +
                   movements("43") +
                   " AS vlliquidadoanterior,   0 AS vlpagoanterior FROM   empenho_resto er LEFT "
                   "JOIN   exercicio ex ON   ex.id_exercicio = er.exercicio_id_exercicio LEFT JOIN "
                   "  empenho ep ON   ep.id_empenho = er.empenho_id_empenho LEFT JOIN   fornecedor "
                   "fo ON   fo.id_fornecedor = ep.fornecedor_id_fornecedor LEFT JOIN   pessoa ps "
                   "ON "
                   "  ps.id_pessoa = fo.pessoa_id_pessoa " +
                   kPublicaAppropriationJoins + elementTables + "WHERE   ex.nr_ano = " + a +
                   " ORDER BY   1,3,5";
        },
        true);
    // As for IPM, this creates the clearing that the next line changes, so the two cannot be
    // swapped.
    replaceYear(v);
    v.clearing->unguarded = true;
    v.lookups = {personLookup(publicaCreditor())};
    return v;
}

// Inserts only, without a creditor and without clearing the year. Unlike Pronim, the zeros for
// cancelled and paid are columns of the query, so the insert binds them as ordinary parameters.
Variant equiplano() {
    return payables(
        8,
        [](const RunSettings& s) {
            // The year selects the carried-over rows: commitments recorded in this year whose own
            // year is another one, and likewise liquidations recorded in this year but made in
            // another.
            const std::string& y = s.ano;
            // Two selects are joined by position, so their columns must stay in the same order;
            // the names come from the first. The first leaves out commitments listed in
            // SCP55_EMPENHORP, and the second takes exactly those, with the codes stored there, so
            // none is counted twice. Inside the first, commitments and liquidations are separate
            // rows: 1000 with liquidations of 300 and 200 gives (1000, 0), (0, 300) and (0, 200).
            // UNION ALL matters, since UNION would merge two equal liquidations into one.
            return "SELECT   RP.CODENTIDADE AS CDUNIDADEGESTORA,   RP.EXERCICIOEMPENHO AS "
                   "CDANORESTO,   RP.NUMEROEMPENHO AS NRRESTO,   OG.CODORGAO AS CDORGAO,   "
                   "UN.CODUNIDADE AS CDUNIDADE,   FU.CODFUNCAO AS CDFUNCAO,   SF.CODSUBFUNCAO AS "
                   "CDSUBFUNCAO,   PR.CODPROGRAMA AS CDPROGRAMA,   PA.TIPO||LPAD(PA.ORDEM,3,'0') "
                   "AS CDPROJETOATIVIDADE,   '3'||EA.CODNATUREZADESPESA||'00000000' AS "
                   "CDCONTADESPESAANALITICA,   FR.CODFONTERECURSO AS CDVINCULORECURSO,   " +
                   y +
                   " AS CDANOEXERCICIO,   0 AS VLCANCELADOANTERIOR,   SUM(RP.VLINSCRITO) AS "
                   "VLORIGINAL,   SUM(VLLIQUIDADO) AS VLLIQUIDADOANTERIOR,   0 AS VLPAGOANTERIOR "
                   "FROM   (SELECT EP.CODENTIDADE, EP.EXERCICIOEMPENHO, EP.NUMEROEMPENHO, "
                   "EP.IDEMPENHOORIGINAL, EP.IDEMPENHO, EP.VALOR AS VLINSCRITO, 0 AS VLLIQUIDADO "
                   "FROM SCP55_EMPENHO EP WHERE EP.EXERCICIO = " +
                   y + " AND EP.EXERCICIOEMPENHO <> " + y +
                   " UNION ALL SELECT EP.CODENTIDADE, EP.EXERCICIOEMPENHO, EP.NUMEROEMPENHO, "
                   "EP.IDEMPENHOORIGINAL, EP.IDEMPENHO, 0 AS VLINSCRITO, LQ.VALOR AS VLLIQUIDADO "
                   "FROM SCP55_LIQUIDACAO LQ INNER JOIN SCP55_EMPENHO EP ON EP.IDEMPENHO = "
                   "LQ.IDEMPENHO WHERE LQ.EXERCICIO = " +
                   y + " AND LQ.EXERCICIOLIQUIDACAO <> " + y +
                   ") RP LEFT JOIN   SCP55_EMPENHODETALHE ED ON   ED.IDEMPENHO = "
                   "RP.IDEMPENHOORIGINAL " +
                   kEquiplanoAppropriationChain +
                   "WHERE   RP.IDEMPENHOORIGINAL NOT IN (SELECT IDEMPENHO FROM SCP55_EMPENHORP) "
                   "GROUP BY   1,2,3,4,5,6,7,8,9,10,11,12,13 UNION ALL SELECT   EP.CODENTIDADE AS "
                   "CDUNIDADEGESTORA,   EP.EXERCICIOEMPENHO AS CDANORESTO,   EP.NUMEROEMPENHO AS "
                   "NRRESTO,   RP.CODORGAO,   RP.CODUNIDADE,   RP.CODFUNCAO,   RP.CODSUBFUNCAO,   "
                   "RP.CODPROGRAMA,   RP.TIPO||LPAD(RP.ORDEM,3,'0') AS CDPROJETOATIVIDADE,   "
                   "'3'||PD.CODNATUREZADESPESA||'00000000' AS CDCONTADESPESAANALITICA,   "
                   "FR.CODFONTERECURSO,   " +
                   y +
                   " AS CDANOEXERCICIO,   0 AS VLCANCELADOANTERIOR,   EP.VALOR AS VLORIGINAL,   "
                   "COALESCE((SELECT SUM(LQ.VALOR) FROM SCP55_LIQUIDACAO LQ WHERE LQ.IDEMPENHO = "
                   "EP.IDEMPENHO AND EXERCICIO = " +
                   y +
                   "),0) AS VLLIQUIDADOANTERIOR,   0 AS VLPAGOANTERIOR FROM   SCP55_EMPENHORP RP "
                   "INNER JOIN   SCP55_EMPENHO EP ON   EP.IDEMPENHOORIGINAL = RP.IDEMPENHO AND   "
                   "EP.EXERCICIO = " +
                   y +
                   " INNER JOIN   SCP55_NATUREZADESPESA PD ON   PD.IDNATUREZADESPESA = "
                   "RP.IDNATUREZADESPESA INNER JOIN   SCP55_FONTERECURSO FR ON   "
                   "FR.IDFONTERECURSO = RP.IDFONTERECURSO";
        },
        false);
}

}  // namespace

const Unit& UniRestoaPag() {
    // The variants are built on the first call and kept for the rest of the run. By then the
    // namespace-level kComputedId must be initialised, because both payables() and replaceYear()
    // use its text.
    static const Unit unit{"UniRestoaPag",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
