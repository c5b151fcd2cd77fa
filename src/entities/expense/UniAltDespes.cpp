// Expense changes (alterações da despesa): per appropriation, month and kind of change, the
// additional credits and reductions of the year's budget. The months from the start month to
// the end of the year are replaced on every run (Pronim only adds); the per-appropriation view
// of budget, changes and execution is refreshed at the end, also when the clearing failed.
// IPM goes on with the budget alteration acts and their lines (BudgetAlterationActs).
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/expense/AppropriationQueries.h"
#include "entities/expense/BudgetAlterationActs.h"
#include "entities/expense/ExpenseExecutionQueries.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/RowSums.h"

namespace orvane::entities {

using namespace orvane::run;
using namespace orvane::entities::expense;

namespace {

// The insert with its new id: drawn by the frame after the clearing ($14), or computed by the
// insert where nothing is cleared.
std::string insert(const std::string& id) {
    // `id` is a piece of SQL, either a placeholder or a whole sub-select, and is pasted in
    // unquoted. The sub-select for the appropriation uses $1 to $10, so the values of the change
    // itself begin at $11.
    return "INSERT INTO shcontabil.tbalteracaodespesa (idalteracaodespesa, iddespesa, "
           "cdmesalteracao, fltipoalteracao, vlalteracao) VALUES (" +
           id + ", " + kAppropriationByCodes + ", $11, $12, $13)";
}

const char* const kCaption = "Sincronizando Alterações da Despesa...";

// The delete reaches from the start month to the end of the year, so a source query has to deliver
// at least those months again; a month cleared but not read would stay empty.
std::string clearing(const RunSettings& s) {
    return monthWindowDelete("shcontabil.tbalteracaodespesa", "ad", "cdmesalteracao", s);
}

// Common frame of the six sources: they share the parameters, the statement, the clearing and the
// refresh, and differ in the query. `kind` is the one parameter a source can replace, as pronim()
// does; by default it is the row's fltipoalteracao.
Variant variant(int empresa, SqlText query, Expr kind = colText("fltipoalteracao")) {
    // The order is fixed by the statement: the year and nine codes fill $1 to $10, then follow the
    // month as $11, the kind as $12 and the amount as $13. A further parameter would take $14, the
    // place of the drawn id.
    std::vector<Expr> params = appropriationParams();
    params.push_back(ValorOuNull(colText("cdmesalteracao")));
    params.push_back(std::move(kind));
    params.push_back(FormataNumeroSql(colText("vlalteracao")));
    UnitParts parts{
        .caption = kCaption,
        .errorPrefix = "Erro ao sincronizar as Alterações da Despesa. ",
        .statement = insert("$14"),
        .params = std::move(params),
        .rowCaption =
            [](const SourceRow& row) {
                // The amount is added to the appropriation's codes as the source delivered it, so
                // two changes of one appropriation can be told apart in the messages.
                return appropriationCaption(row) + " - R$ " + row["vlalteracao"];
            },
    };
    Variant v = parts.variant(empresa, std::move(query));
    // A failed clearing skips the load, yet the view is still refreshed.
    v.clearing = Clearing{"Erro ao limpar as Alterações da Despesa. ", {clearing}};
    // Supplies the value for $14. A variant that drops this must also replace the statement, as
    // pronim() does.
    v.drawnIds = DrawnIds{"shcontabil.tbalteracaodespesa", "idalteracaodespesa"};
    v.afterItem = refreshExpenseView;
    return v;
}

// IPM: the financial lines of the budget-law alterations, additions and reductions apart;
// number, lot and appropriation only keep apart lines the union would merge.
std::string ipmHalf(bool additions, const RunSettings& s) {
    // An addition takes its letter from the source of funds of a reduction line (faotipo 2) in the
    // same year, unit, act and lot: '1' gives A, '2' S and '3' E. When there is no such line, or
    // its source is another one, the letter is T. LIMIT 1 keeps the sub-select to one value when
    // the lot has several reductions. Reduction lines themselves are always A.
    const std::string kind =
        additions ? "CASE (SELECT faotipofonte FROM wpl.tbaltfinloa af WHERE af.loaano = "
                    "al.loaano AND af.faotipo = 2 AND af.clicodigo = al.clicodigo AND "
                    "af.alonumero = al.alonumero AND af.faolote = al.faolote LIMIT 1)      WHEN "
                    "'1' THEN 'A'      WHEN '2' THEN 'S'      WHEN '3' THEN 'E'      ELSE 'T'    "
                    "END"
                  : "'A'";
    // Credit type 5 turns an addition negative, so 100.00 counts as -100.00; reductions are
    // negated whatever their type.
    const std::string amount = additions ? "CASE      WHEN al.faotipocredito = 5 THEN al.faovalor "
                                           "*-1      ELSE al.faovalor    END"
                                         : "al.faovalor *-1";
    // The month comes from the act's date, not from the line, and the test on it also drops lines
    // whose act is not found, in spite of the left join. If the link belongs to another year than
    // the appropriation, its code is fetched from tbvinculodotacao for the appropriation's own
    // year. The account is filled with zeros to 19 characters. Reductions with source 2 are left
    // out, and so are lines without an appropriation.
    return "  SELECT    al.clicodigo AS cdunidadegestora,    al.loaano AS cdanoexercicio,    "
           "EXTRACT(month from aa.alodata) AS cdmesalteracao,    al.alonumero,    al.faolote,    "
           "al.dotcodigo,    dt.orgcodigo AS cdorgao,    dt.undcodigo AS cdunidade,    "
           "dt.tfccodigo AS cdfuncao,    dt.tsfcodigo AS cdsubfuncao,    dt.pgrcodigo AS "
           "cdprograma,    dt.acocodigo AS cdprojetoatividade,    rpad(cast(dt.plncodigo as "
           "varchar), 19, '0') AS cdcontadespesa,    CASE \t    WHEN dt.loaano <> "
           "dt.loaanovinculo THEN (SELECT vincodigo FROM wpl.tbvinculodotacao vd WHERE "
           "loaanodotacao = dt.loaano AND vd.loaanovinculo = vd.loaanodotacao AND vd.dotcodigo = "
           "dt.dotcodigo) \t    ELSE dt.vincodigo \t  END AS cdvinculorecurso,    " +
           kind + " AS fltipoalteracao,    " + amount +
           " AS vlalteracao  FROM    wpl.tbaltfinloa al  LEFT JOIN    wpl.tbdotacao dt  ON    "
           "dt.loaano = al.loaano AND    dt.clicodigo = al.clicodigo AND    dt.dotcodigo = "
           "al.dotcodigo  LEFT JOIN    wpl.tbalteracaoloa aa  ON    aa.loaano = al.loaano AND    "
           "aa.alonumero = al.alonumero AND    aa.clicodigo = al.clicodigo  WHERE    al.loaano = " +
           s.ano + " AND    " +
           (additions ? "al.faotipo = 1" : "al.faotipo = 2 AND    al.faotipofonte <> 2") +
           " AND    EXTRACT(month from aa.alodata) >= " + s.mes +
           " AND    al.dotcodigo IS NOT NULL ";
}

std::string ipmQuery(const RunSettings& s) {
    return "SELECT    cdunidadegestora,    cdanoexercicio,    cdmesalteracao,    cdorgao,    "
           "cdunidade,    cdfuncao,    cdsubfuncao,    cdprograma,    cdprojetoatividade,    "
           "cdcontadespesa,    cdvinculorecurso,    fltipoalteracao,    sum(vlalteracao) as "
           "vlalteracao  FROM (" +
           ipmHalf(true, s) + "  UNION " + ipmHalf(false, s) + ") AS al  " + "GROUP BY  " +
           "  1,2,3,4,5,6,7,8,9,10,11,12  " + "ORDER BY  " + "  1,2,3,4,5,6,7,8,9,10,11,12 ";
}

Variant ipm() {
    // This is the only source with further stages, so the common caption is replaced by one that
    // counts three steps.
    Variant v = variant(2, ipmQuery);
    v.caption = "Etapa 1 de 3 - Sincronizando Alterações da Despesa...";
    v.stages = budgetAlterationActStages();
    return v;
}

// Betha Sapo: the credit movements of the supplementations; movement type 1 adds, every other
// type reduces.
std::string sapoQuery(const RunSettings& s) {
    // The quoted year serves twice, as the column cdanoexercicio and as the filter on the
    // movements.
    const std::string y = QuotedStr(s.ano);
    // The action piece brings its own trailing comma and the link piece does not, hence the comma
    // that opens the text after it. The grouping names source columns, not positions, so a new
    // column used in the select list must be added there too. Of two movements of 250.00, type 1
    // counts as 250.00 and any other type as -250.00. The test on the month also drops movements
    // whose supplementation is not found.
    return "SELECT   " + y +
           " as cdanoexercicio,   ms.i_entidades AS cdunidadegestora,   ds.i_orgaos AS cdorgao,   "
           "ds.i_unidades AS cdunidade,   ds.i_funcoes AS cdfuncao,   ds.i_subs AS cdsubfuncao,   "
           "ds.i_programas AS cdprograma,   " +
           sapoActionColumn() + "  '3'||ds.i_elementos||'0000' AS cdcontadespesa, " +
           sapoLinkColumn() +
           ",   MONTH(sp.data_suplementacao) AS cdmesalteracao,   CASE ms.origem_recurso     "
           "WHEN 1 THEN 'A'     WHEN 2 THEN 'S'     WHEN 3 THEN 'E'     ELSE ''   END AS "
           "fltipoalteracao,   sum(CASE " +
           "    WHEN ms.tipo_movimento = 1 THEN ms.valor " + "    ELSE ms.valor *-1 " +
           "  END) AS vlalteracao " +
           "FROM   sapo.movto_supl ms LEFT JOIN   sapo.suplement sp ON   sp.ano_exerc = "
           "ms.ano_exerc AND   sp.i_entidades = ms.i_entidades AND   sp.i_suplementacoes = "
           "ms.i_suplementacoes LEFT JOIN   sapo.despesas ds ON   ds.ano_exerc = ms.ano_exerc AND "
           "  ds.i_entidades = ms.i_entidades AND   ds.i_despesas = ms.i_despesas LEFT JOIN   "
           "sapo.relac_especif_recursos vr ON   vr.ano_exerc = ds.ano_exerc AND   vr.i_entidades "
           "= ds.i_entidades AND   vr.i_recursos = ds.i_recursos LEFT JOIN   "
           "sapo.detalhe_especif_rec dr ON   dr.ano_exerc = ds.ano_exerc AND   dr.i_entidades = "
           "ds.i_entidades AND   dr.i_detalhe_especif_rec = ds.i_detalhe_especif_rec WHERE   "
           "ms.ano_exerc = " +
           y + " AND   MONTH(sp.data_suplementacao) >= " + QuotedStr(s.mes) +
           " AND   ms.i_despesas IS NOT NULL GROUP BY   ms.i_entidades, ds.i_orgaos, "
           "ds.i_unidades, ds.i_funcoes, ds.i_subs, ds.i_programas, ds.pro_atv, ds.i_proj_ativ, "
           "ds.numero_despesa, ds.i_elementos, vr.grupo, vr.i_especificacao_tce, vr.i_recursos, "
           "dr.i_detalhe_especif_rec, MONTH(sp.data_suplementacao), ms.origem_recurso ORDER BY "
           "  10,1,2,3,4,5,6,7 ";
}

// Betha Sapo groups by origin, and every origin without a letter is a change of no kind: two
// of them in one month would give two rows of one key, the second refused as present and its
// amount lost. The rows are summed per key first.
Variant sapo() {
    Variant v = variant(3, sapoQuery);
    // Runs on the rows already read, before they are inserted. With origins 4 and 5, both without
    // a letter, 100.00 and 50.00 for one appropriation and month become a single row of 150.00.
    v.reshape = [](const db::ResultSet& rows, RunContext&) {
        return sumPerKey(rows, {"vlalteracao"});
    };
    return v;
}

// Pronim: the net change per appropriation and month of the balance view, every year of the
// configured database; no kind, nothing cleared. One refresh after the rows, when there were
// any, stands in for one after every row: the view ends the same.
Variant pronim() {
    // Starts from the common frame and then takes out what does not fit a source that only adds:
    // the clearing, the drawn id and the unconditional refresh.
    Variant v = variant(
        4,
        [](const RunSettings&) {
            // The settings are not used, so neither year nor month limits the rows. Reductions are
            // already negated in the inner select, which is why the outer one adds both: 300.00
            // credited and 120.00 reduced give 180.00. The project code is filled to three digits
            // behind cdDestino, so 2 and 15 become 2015. de.cdPrograma goes out as cdsubfuncao and
            // de.cdSubprograma as cdprograma: the alias, not the source name, tells which code a
            // column feeds.
            return std::string(
                "SELECT    cdanoexercicio,   cdmesalteracao,   cdunidadegestora,   cdorgao,   "
                "cdunidade,   cdfuncao,   cdsubfuncao,   cdprograma,   cdprojetoatividade,   "
                "cdcontadespesa,   cdvinculorecurso,   sum(vladicionado + vlreduzido) AS "
                "vlalteracao FROM (   SELECT     DATEPART(year, sd.dtMovimento) as "
                "cdanoexercicio,     DATEPART(month, sd.dtMovimento) as cdmesalteracao,     "
                "sd.cdUnidadeGestora AS cdunidadegestora,     sd.cdOrgao AS cdorgao,     "
                "sd.cdUnidade AS cdunidade,     sd.cdFuncao AS cdfuncao,     de.cdPrograma AS "
                "cdsubfuncao,     de.cdSubprograma AS cdprograma,     CONVERT(VARCHAR,cdDestino)+ "
                "RIGHT(replicate('0',3) + CONVERT(VARCHAR,cdProjetoAtividade),3) AS "
                "cdprojetoatividade,     '3' + REPLACE(de.cdNaturezaDespesa, '.', '')+ '000000' "
                "AS cdcontadespesa,     de.cdFonteRecurso AS cdvinculorecurso,      "
                "(vlCreditoSuplementar + vlCreditoEspecial + vlCreditoExtraordinario) AS "
                "vladicionado,     vlReducaoOrcamentaria *-1 AS vlreduzido   FROM     "
                "dbo.DATAVIEW_SALDO_DESPESA sd   LEFT JOIN     dbo.DATAVIEW_DESPESA de   ON     "
                "de.cdDespesa = sd.cdDespesa    WHERE     vlCreditoSuplementar <> 0 OR      "
                "vlCreditoEspecial <> 0 OR     vlCreditoExtraordinario <> 0 OR      "
                "vlReducaoOrcamentaria <> 0 ) AS dp GROUP BY   cdanoexercicio,   cdmesalteracao,   "
                "cdunidadegestora,   cdorgao,   cdunidade,   cdfuncao,   cdsubfuncao,   "
                "cdprograma,   cdprojetoatividade,   cdcontadespesa,   cdvinculorecurso ORDER BY "
                "  1,2,3,4,5,6,7,8,9,10,11 ");
        },
        text(""));
    v.switchDatabase = "";
    // Without the clearing, the rows of earlier runs stay in the table and new ones are added
    // beside them.
    v.clearing.reset();
    v.drawnIds.reset();
    // As no id is drawn, $14 would have no value; the insert computes the highest id plus one
    // instead, or 1 when the table is empty.
    v.statement =
        insert("(select coalesce(max(idalteracaodespesa)+1,1) from shcontabil.tbalteracaodespesa)");
    // Leaves the amount out of the caption, unlike the common frame.
    v.rowCaption = appropriationCaption;
    // The count is of rows read, not of rows inserted, so a run whose rows were all refused still
    // refreshes the view.
    v.afterItem = [](RunContext& ctx) {
        if (ctx.stats.read > 0)
            refreshExpenseView(ctx);
    };
    return v;
}

// Elotech: the processed decrees of the year, every month (the months before the start month
// come back as duplicates); an item of operation 'R' reduces.
std::string elotechQuery(const RunSettings& s) {
    // The kind of database decides three things below: how text is cut, whether lines without an
    // expense are filtered out, and how the grouping is written.
    const bool oracle = elotechOracle(s);
    // Ten characters are cut from position 19 of the programmatic code; with the leading 3 and
    // four zeros that makes 15, and rpad adds the last four to reach 19. Both forms must give the
    // same code, since it is compared with the stored appropriation's account.
    const std::string account = oracle ? "rpad('3'||substr(id.despesa,19,10)||'0000', 19, '0')"
                                       : "rpad(" + QuotedStr("3") +
                                             "||substring(id.despesa from 19 for 10)||" +
                                             QuotedStr("0000") + ", 19, " + QuotedStr("0") + ")";
    // Kept in a variable because the select list and the Oracle grouping must contain the very
    // same expression.
    const std::string month = "extract(month from dc.data_processamento)";
    // Oracle does not group by column position, so its branch repeats the expressions, while the
    // other uses the numbers 1 to 12. The first twelve columns are the key and the sum comes last;
    // a change to the key has to be made in both groupings and in the order. The test for a
    // missing expense, present only in the non-Oracle form, also drops decrees without items. The
    // column recurso is passed on as the kind without translation.
    return "select   dc.entidade as cdunidadegestora,   dc.exercicio as cdanoexercicio,   " +
           month + " as cdmesalteracao,   " + elotechProgramCodes(s, "id.despesa") + ",   " +
           account + " as cdcontadespesa, " + "  id.fonterecurso as cdvinculorecurso, " +
           "  recurso as fltipoalteracao, " + "  sum(case " +
           "    when id.operacao = " + QuotedStr("R") + " then id.valor * -1 " +
           "    else id.valor " + "  end) as vlalteracao " + "from " + "  siscop.decreto dc " +
           "left join " + "  siscop.itemdecreto id " + "on " + "  id.entidade = dc.entidade and " +
           "  id.exercicio = dc.exercicio and " + "  id.decreto = dc.decreto " + "where " +
           "  dc.exercicio = " + QuotedStr(s.ano) + " and " +
           (oracle ? "" : "  id.despesa is not null and ") + "  dc.processado = " + QuotedStr("S") +
           " " + "group by " +
           (oracle ? "  dc.entidade, dc.exercicio, " + month + ", " +
                         elotechProgramGrouping("id.despesa") + ", " + account +
                         ", id.fonterecurso, recurso "
                   : std::string("  1,2,3,4,5,6,7,8,9,10,11,12 ")) +
           "order by " + "  1,2,3,4,5,6,7,8,9,10,11,12 ";
}

// e-Pública: the expense movements of the year from the start month, at the year's budget level
// (element or modality), reversal types negative.
std::string publicaQuery(RunContext& ctx) {
    // Takes the context and not just the settings, because the budget level has to be read from
    // the client's database before the query can be written.
    const RunSettings& s = ctx.settings;
    // Any other answer, including the empty one for a year without a row, is treated as modality
    // level.
    const bool element = budgetLevel(ctx) == "E";
    // Both forms come to 19 characters when category and group have one and the modality two:
    // 1+1+1+2 plus a two-digit element and 12 zeros, or the same five plus 14 zeros.
    const std::string account =
        element ? "concat('3',dc.cd_categoria_economica,gr.cd_grupo,do.cd_modalidade_aplicacao,"
                  "lpad(el.cd_elemento, 2, '0'),'000000000000')"
                : "concat('3',dc.cd_categoria_economica,gr.cd_grupo,do.cd_modalidade_aplicacao,"
                  "'00000000000000')";
    // The same number can mean different kinds at the two levels: 1 is S at element level and E at
    // modality level, and 4 is X at the first and has no letter at the second.
    const std::string kind =
        element ? "CASE dm.tp_fonte_credito_adicional     WHEN 0 THEN 'S'     WHEN 1 THEN 'S'     "
                  "WHEN 2 THEN 'A'     WHEN 5 THEN 'A'     WHEN 3 THEN 'E'     WHEN 4 THEN 'X'     "
                  "ELSE ''   END"
                : "CASE dm.tp_fonte_credito_adicional     WHEN 0 THEN 'S'     WHEN 2 THEN 'A'     "
                  "WHEN 5 THEN 'A'     WHEN 1 THEN 'E'     WHEN 3 THEN 'E'     ELSE ''   END";
    // Only movements of these types are read at all.
    const std::string types = element ? "4,6,18,24,20,71,69" : "4,6,18,52";
    // These have to be part of the list above, as 6 and 71 are at element level and 6 and 52 at
    // modality level; a type named only here would be filtered out before its sign could matter.
    const std::string negative = element ? "6,71" : "6,52";
    // The seven codes come first, then account, link, month and kind, which makes eleven columns
    // to group by, with the amount last. The table el is joined only at element level, where the
    // account reads it. The pieces are simply strung together, so each must end or begin with a
    // blank. The tests on the movement's date drop rows without an accounting movement, although
    // the join to it is a left one.
    return std::string("SELECT   ") + kPublicaAppropriationCodes + account +
           " AS cdcontadespesa,   fr.cd_fonte_recurso AS cdvinculorecurso,   EXTRACT(MONTH FROM "
           "cm.dt_contabil_movimento) AS cdmesalteracao,   " +
           kind + " AS fltipoalteracao,   sum(CASE WHEN mv.tp_movimento in (" + negative +
           ") THEN mv.vl_movimento *-1 ELSE mv.vl_movimento END) AS vlalteracao FROM   "
           "despesa_movimento dm LEFT JOIN   movimento mv ON   mv.id_movimento = dm.id_movimento "
           "LEFT JOIN   contabil_movimento cm ON   cm.id_contabil_movimento = "
           "mv.contabil_id_contabil_movimento LEFT JOIN   despesa de ON   de.id_despesa = "
           "dm.despesa_id_despesa " +
           kPublicaClassificationJoins +
           "LEFT JOIN   despesa_modalidade_aplicacao do ON   "
           "do.id_modalidade_aplicacao = de.modalidade_aplicacao_id " +
           (element ? "LEFT JOIN   despesa_elemento el ON   el.id_elemento = "
                      "de.elemento_id_elemento "
                    : "") +
           "LEFT JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = "
           "de.fonte_recurso_id_fonte_recurso LEFT JOIN   unidade_gestora ug ON   "
           "ug.id_unidade_gestora = un.id_unidadegestora WHERE   EXTRACT(YEAR FROM "
           "cm.dt_contabil_movimento) = " +
           QuotedStr(s.ano) +
           " AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) >= " + QuotedStr(s.mes) +
           " AND   mv.tp_movimento in (" + types +
           ") GROUP BY   1,2,3,4,5,6,7,8,9,10,11 ORDER BY   10,11,1,2,3,4,5,6,7,8,9 ";
}

Variant publica() {
    Variant v = variant(6, nullptr);
    // The text of the query depends on the database, so it is built by contextQuery at run time,
    // and the plain query stays unset.
    v.query = nullptr;
    v.contextQuery = publicaQuery;
    return v;
}

// Equiplano: the budget alterations of the acts, by the act's start of validity; an alteration
// of type 2 reduces.
std::string equiplanoQuery(const RunSettings& s) {
    // The inner select gives one row per alteration and the outer one sums them per appropriation,
    // kind and month. Inner joins drop an alteration when any record of its chain is missing. The
    // sign comes from the type of the alteration and the letter from the type of resource, two
    // separate columns: types 1 to 5 give A, E, S, O and T, and the rest R. Project type 2 with
    // order 7 becomes 2007. The account is not padded, so it reaches 19 characters only with a
    // nature code of ten. The first sort column, 11, is the month.
    return "SELECT   CDUNIDADEGESTORA,   CDORGAO,   CDUNIDADE,   CDFUNCAO,   CDSUBFUNCAO,   "
           "CDPROGRAMA,   CDPROJETOATIVIDADE,   CDCONTADESPESA,   CDVINCULORECURSO,   "
           "FLTIPOALTERACAO,   CDMESALTERACAO,   SUM(VLALTERACAO) AS VLALTERACAO FROM (SELECT   "
           "DE.CODENTIDADE AS CDUNIDADEGESTORA,   OG.CODORGAO AS CDORGAO,   UN.CODUNIDADE AS "
           "CDUNIDADE,   FU.CODFUNCAO AS CDFUNCAO,   SF.CODSUBFUNCAO AS CDSUBFUNCAO,   "
           "PR.CODPROGRAMA AS CDPROGRAMA,   PA.TIPO||LPAD(PA.ORDEM,3,'0') AS CDPROJETOATIVIDADE,   "
           "'3'||PD.CODNATUREZADESPESA||'00000000' AS CDCONTADESPESA,   FR.CODFONTERECURSO AS "
           "CDVINCULORECURSO,   CASE TT.IDTPRECURSOCREDADIC     WHEN 1 THEN 'A'     WHEN 2 THEN "
           "'E'     WHEN 3 THEN 'S'     WHEN 4 THEN 'O'     WHEN 5 THEN 'T'     ELSE 'R'   END AS "
           "FLTIPOALTERACAO,   EXTRACT(MONTH FROM TJ.DTINICIOVALIDADE) AS CDMESALTERACAO,   CASE  "
           "      WHEN AA.IDTPALTCREDADIC = 2 THEN (AA.VALOREFETIVADO * -1)       ELSE "
           "AA.VALOREFETIVADO     END AS VLALTERACAO FROM   SCP55_ATO TJ INNER JOIN   "
           "SCP55_ATOTIPO TA ON   TA.IDATO = TJ.IDATO INNER JOIN   SCP55_ATOALTORC AA ON   "
           "AA.IDATOTIPO = TA.IDATOTIPO INNER JOIN   SCP55_CONTADESPESAFONTE DF ON   "
           "DF.IDCONTADESPESAFONTE = AA.IDCONTADESPESAFONTE INNER JOIN   SCP55_CONTADESPESA DE "
           "ON   DE.IDCONTADESPESA = DF.IDCONTADESPESA INNER JOIN   SCP55_UNIDADE UN ON   "
           "UN.IDUNIDADE = DE.IDUNIDADE INNER JOIN   SCP55_ORGAO OG ON   OG.IDORGAO = UN.IDORGAO "
           "INNER JOIN   FUNCAO FU ON   FU.CODFUNCAO = DE.CODFUNCAO AND   FU.EXERCICIO = "
           "DE.EXERCICIO INNER JOIN   SUBFUNCAO SF ON   SF.CODSUBFUNCAO = DE.CODSUBFUNCAO AND   "
           "SF.EXERCICIO = DE.EXERCICIO INNER JOIN   SCP55_PPAPROGRAMA PR ON   PR.IDPPAPROGRAMA = "
           "DE.IDPPAPROGRAMA INNER JOIN   SCP55_PROJETOATIVIDADE PA ON   PA.IDPROJETOATIVIDADE = "
           "DE.IDPROJETOATIVIDADE INNER JOIN   SCP55_NATUREZADESPESA PD ON   "
           "PD.IDNATUREZADESPESA = DE.IDNATUREZADESPESA INNER JOIN   SCP55_FONTERECURSO FR ON   "
           "FR.IDFONTERECURSO = DF.IDFONTERECURSO AND   FR.CODENTIDADE = DF.CODENTIDADE INNER "
           "JOIN   SCP55_TCEPR_TPRECURSOCREDADIC TT ON   TT.IDTPRECURSOCREDADIC = "
           "TA.IDTPRECURSOCREDADIC WHERE   TJ.EXERCICIO = " +
           QuotedStr(s.ano) + " AND   EXTRACT(MONTH FROM TJ.DTINICIOVALIDADE) >= " + s.mes +
           ") AS AD " + "GROUP BY " + "  1,2,3,4,5,6,7,8,9,10,11 " + "ORDER BY " +
           "  11,1,2,3,4,5,6,7,8,9,10 ";
}

}  // namespace

const Unit& UniAltDespes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. That first call also builds the stages of ipm(), which read a string initialised in
    // another file, so it must not come from a static initialiser. A new source is added as one
    // more variant in this list, under its own number.
    static const Unit unit{
        "UniAltDespes",
        {ipm(), sapo(), pronim(), variant(5, elotechQuery), publica(), variant(8, equiplanoQuery)}};
    return unit;
}

}  // namespace orvane::entities
