// Accounting movements (movimento das contas contábeis): debits and credits per managing unit,
// account, resource link and period of the year, kept apart where the balances net them. The
// periods from the start month on are replaced (Pronim and Equiplano: the whole year).
// e-Pública adds a second stage: the movements of its short accounts, registering those.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/CodeIds.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/RowSums.h"
#include "run/entity/RowWriter.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// Builds one load per source system, each pairing a source query with the clearing of the periods
// that the query reads again. The sources split over two inserts: one takes account and link ids
// found beforehand and kept in two shared stores, the other lets the statement find the account by
// its code. Query and clearing have to cover the same periods, because a wider query would write
// periods still in the table and a wider clearing would lose some. The e-Pública variant carries
// two more stages that hand rows on through a shared result set, so the registration of the short
// accounts has to come before their movements.
const char* const kCaption = "Sincronizando Movimento das Contas Contábeis...";
const char* const kPrefix = "Erro ao sincronizar o Movimento das Contas Contábeis. ";

// The new ids are drawn by the frame after the clearing (the last parameter).
const DrawnIds kMovementIds{"shcontabil.tbmovimentocontacontabil", "idmovimentocontacontabil"};

// Account and link found before the rows (one read of the year's chart and links per item);
// a code without an id is reported once per change of code and written as NULL.
const char* const kInsertWithLink =
    "INSERT INTO shcontabil.tbmovimentocontacontabil (idmovimentocontacontabil, "
    "idplanocontabil, cdanoexercicio, idunidadegestora, cdmesreferencia, vldebito, vlcredito, "
    "idvinculorecurso) VALUES ($8, $1, $2, (select idunidadegestora from "
    "shcontabil.tbunidadegestora where cdunidadegestora = $3), $4, $5, $6, $7)";

// Pronim and Equiplano: the account by sub-select, no link.
const char* const kInsertByCode =
    "INSERT INTO shcontabil.tbmovimentocontacontabil (idmovimentocontacontabil, "
    "idplanocontabil, cdanoexercicio, idunidadegestora, cdmesreferencia, vldebito, vlcredito) "
    "VALUES ($7, (select idplanocontabil from "
    "shcontabil.tbplanocontabil where cdanoexercicio = $1 and cdcontacontabil = $2), $1, (select "
    "idunidadegestora from shcontabil.tbunidadegestora where cdunidadegestora = $3), $4, $5, $6)";

// One store for the four variants built by withLookUps. The parameters are bound to it while the
// variant is being built, when it is still empty; the ids arrive later, when the hook from
// lookUpIds runs with the rows of the query.
CodeIds& accounts() {
    static CodeIds ids;
    return ids;
}
// Kept apart from accounts(), so that an account code and a link code with the same text cannot be
// taken for one another.
CodeIds& links() {
    static CodeIds ids;
    return ids;
}

// Returns the hook that fills both stores for the year and then checks the rows against them. The
// link column is a parameter because e-Pública delivers it as cd_fonte_recurso and the others as
// cdvinculorecurso. It is captured by value, since the hook outlives this call.
std::function<void(const db::ResultSet&, RunContext&)> lookUpIds(std::string linkColumn) {
    return [linkColumn](const db::ResultSet& rows, RunContext& ctx) {
        const std::string& a = ctx.settings.ano;
        // The chart is read for the run's year only: account ids belong to a year, just as
        // kInsertByCode searches by year and code together.
        accounts().load(ctx,
                        "SELECT cdcontacontabil, idplanocontabil FROM "
                        "shcontabil.tbplanocontabil WHERE cdanoexercicio = " +
                            a);
        links().load(ctx,
                     "SELECT cdvinculorecurso, idvinculorecurso FROM "
                     "shcontabil.tbvinculorecurso WHERE cdanoexercicio = " +
                         a);
        // Every row needs an account: one without a code is reported like an unknown code.
        // A row without a link code simply has none.
        accounts().reportMissing(rows, "cdcontacontabil",
                                 "Erro ao buscar o Id da Conta contábil: ", ctx, true);
        links().reportMissing(rows, linkColumn, "Erro ao buscar o Id do Vínculo de Recurso: ", ctx);
    };
}

// Goes with the queries that ignore the start month. If only some months were deleted, the earlier
// ones would still be there when the query delivers them again.
std::string wholeYear(const RunSettings& s) {
    return "DELETE FROM   shcontabil.tbmovimentocontacontabil WHERE   cdanoexercicio = " + s.ano +
           " ";
}

// With start month 1 the condition becomes cdmesreferencia >= 0, so the opening in period 0 goes
// too. With start month 3, periods 0, 1 and 2 stay, and 3 onwards are deleted, including the 13
// that IPM uses for the closing. The quoted month is an untyped literal that PostgreSQL converts
// to a number for the comparison with 1.
std::string fromStartMonth(const RunSettings& s) {
    const std::string m = QuotedStr(s.mes);
    return "DELETE FROM   shcontabil.tbmovimentocontacontabil WHERE   cdanoexercicio = " + s.ano +
           " and   CASE     WHEN " + m + " = 1 THEN cdmesreferencia >= 0     ELSE " +
           "cdmesreferencia >= " + m + "   END ";
}

// Begins with a space because it is appended directly to the code and period of a caption. The
// amounts appear as the query gave them, without passing through FormataNumeroSql.
std::string amounts(const SourceRow& row) {
    return " R$ " + row["vldebito"] + " R$ " + row["vlcredito"];
}

// IPM, Betha Sapo, Elotech and e-Pública's first stage.
Variant withLookUps(int empresa, SqlText query, std::string linkColumn, Clearing clearing) {
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = std::move(query);
    v.clearing = std::move(clearing);
    v.statement = kInsertWithLink;
    v.drawnIds = kMovementIds;
    // The order is that of $1 to $7 in kInsertWithLink, and the drawn id follows as $8. A
    // parameter added here moves the id to the next number, so the statement has to change with
    // it.
    v.params = {idOf(accounts(), "cdcontacontabil"),
                anoSincronizacao(),
                colText("cdunidadegestora"),
                colText("cdmesreferencia"),
                FormataNumeroSql(colText("vldebito")),
                FormataNumeroSql(colText("vlcredito")),
                idOf(links(), linkColumn)};
    v.rowCaption = [](const SourceRow& row) {
        return row["cdcontacontabil"] + " - " + row["cdmesreferencia"] + amounts(row);
    };
    // linkColumn is moved away here, so this has to stay below v.params, which still reads it.
    v.beforeRows = lookUpIds(std::move(linkColumn));
    return v;
}

// For sources without a resource link. No ids are looked up before the rows, so an unknown account
// code is not reported in advance: the sub-select finds no row and yields NULL for
// idplanocontabil.
Variant byCode(int empresa, SqlText query, Clearing clearing) {
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = std::move(query);
    v.clearing = std::move(clearing);
    v.statement = kInsertByCode;
    v.drawnIds = kMovementIds;
    // The year is $1 here, whereas in kInsertWithLink $1 is the account id. The statement uses it
    // twice, for the row and for the search in the chart; the drawn id is $7.
    v.params = {anoSincronizacao(),
                colText("cdcontacontabil"),
                colText("cdunidadegestora"),
                colText("cdmesreferencia"),
                FormataNumeroSql(colText("vldebito")),
                FormataNumeroSql(colText("vlcredito"))};
    v.rowCaption = [](const SourceRow& row) {
        return row["cdcontacontabil"] + " - " + row["cdmesreferencia"];
    };
    return v;
}

// IPM: entry type 98 opens the year (summed per account and link first, the sum a debit or a
// credit by its sign), 99 closes it, the others by month; credits come out positive.
Variant ipm() {
    return withLookUps(
        2,
        [](const RunSettings& s) {
            const std::string& a = s.ano;
            const std::string m = QuotedStr(s.mes);
            // Shared start of the three parts, so their first four columns line up in the union.
            // The account code is filled with zeros on the right up to 19 characters, the form in
            // which it is searched in the chart: 111110100 becomes 1111101000000000000.
            const std::string head =
                "select   la.loaano as cdanoexercicio,   la.clicodigo as cdunidadegestora,   "
                "rpad(cast(la.plncodigo as varchar), 19, '0') as cdcontacontabil,   la.vincodigo "
                "as cdvinculorecurso,   ";
            // Splits each entry by its sign before anything is summed, so both sides survive.
            // Entries of 100 and -30 in one month give a debit of 100 and a credit of -30, which
            // the outer select turns into 30. The opening part sums first instead: the same two
            // entries with type 98 give a debit of 70 and no credit.
            const std::string each =
                "case when la.lanvalor > 0 then la.lanvalor else 0 end as vldebito,   case when "
                "la.lanvalor < 0 then la.lanvalor else 0 end as vlcredito from   "
                "wpm.tblancamento la where   la.loaano = " +
                a + " and   ";
            // The outer select is needed because the closing and monthly parts deliver one row per
            // entry. The opening is read only with start month 1, the one case in which
            // fromStartMonth clears period 0; the closing is read on every run, as 13 lies above
            // any start month. Ordering by account and link keeps equal codes together, so a
            // missing one is not reported again and again.
            return "SELECT   cdanoexercicio,   cdunidadegestora,   cdcontacontabil,   "
                   "cdvinculorecurso,   cdmesreferencia,   SUM(vldebito) AS vldebito,   "
                   "SUM(vlcredito) * -1 AS vlcredito FROM (" +
                   head +
                   "0 as cdmesreferencia,   case when sum(la.lanvalor) > 0 then sum(la.lanvalor) "
                   "else 0 end as vldebito,   case when sum(la.lanvalor) < 0 then "
                   "sum(la.lanvalor) else 0 end as vlcredito from   wpm.tblancamento la where   "
                   "la.loaano = " +
                   a + " and   la.tlccodigo = 98 and   " + m +
                   " = 1 group by   1,2,3,4,5 UNION ALL " + head + "13 as cdmesreferencia,   " +
                   each + "la.tlccodigo = 99 UNION ALL " + head +
                   "EXTRACT(MONTH FROM la.landata) AS cdmesreferencia,   " + each +
                   "la.tlccodigo <> 98 and   la.tlccodigo <> 99 and   EXTRACT(MONTH FROM "
                   "la.landata) >= " +
                   m +
                   ") mv GROUP BY   cdanoexercicio,   cdunidadegestora,   cdcontacontabil,   "
                   "cdvinculorecurso,   cdmesreferencia ORDER BY   3,4";
        },
        "cdvinculorecurso",
        Clearing{"Erro ao limpar o Movimento das Contas Contábeis. ", {fromStartMonth}});
}

// Betha Sapo: initial entries other than "F", closing entries "F" (both whatever their month)
// and the ordinary entries from the start month, each with its own month as period. Debits
// and credits are summed inside one row per key. The initial and closing entries of months
// the clearing kept are dropped before the insert, and the parts that meet in one period are
// summed.
Variant betha() {
    Variant v = withLookUps(
        3,
        [](const RunSettings& s) {
            const std::string& a = s.ano;
            // Builds the link code from the group, the specification in two digits, the resource
            // in four and the detail in two. Group 1, specification 5, resource 12 and detail 3
            // give 1, 05, 0012 and 03, that is 105001203.
            const std::string link =
                "CAST((vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN 1 THEN "
                "CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE CAST(vr.i_especificacao_tce "
                "AS VARCHAR) END||replicate('0', (4 - "
                "char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
                "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec) AS bigint)";
            // One select per kind of entry, with the side taken from tipo_lancamento, so credits
            // are already positive. The left joins keep an entry whose account or resource row is
            // absent; without an account row its code is null, and lookUpIds reports it.
            auto part = [&](const std::string& condition) {
                return "SELECT   lc.ano_exerc AS cdanoexercicio,   lc.i_entidades AS "
                       "cdunidadegestora,   ct.mascara AS cdcontacontabil,   " +
                       link +
                       " AS cdvinculorecurso,   lc.mes_lancamento AS cdmesreferencia,   "
                       "SUM(CASE WHEN lc.tipo_lancamento = 'D' THEN lc.valor_lancamento ELSE 0 "
                       "END) AS vldebito,   SUM(CASE WHEN lc.tipo_lancamento = 'C' THEN "
                       "lc.valor_lancamento ELSE 0 END) AS vlcredito FROM   sapo.lancamentos lc "
                       "LEFT JOIN   sapo.contas ct ON   ct.i_entidades = lc.i_entidades AND   "
                       "ct.i_contas = lc.i_contas LEFT JOIN   sapo.relac_especif_recursos vr ON   "
                       "vr.ano_exerc = lc.ano_exerc AND   vr.i_entidades = lc.i_entidades AND   "
                       "vr.i_recursos = lc.i_recursos LEFT JOIN   sapo.detalhe_especif_rec dr ON   "
                       "dr.ano_exerc = lc.ano_exerc AND   dr.i_entidades = lc.i_entidades AND   "
                       "dr.i_detalhe_especif_rec = lc.i_detalhe_especif_rec WHERE   lc.ano_exerc "
                       "= " +
                       a + " AND   " + condition +
                       " GROUP BY   lc.ano_exerc,   lc.i_entidades,   ct.mascara,   vr.grupo,   "
                       "vr.i_especificacao_tce,   vr.i_recursos,   dr.i_detalhe_especif_rec,   "
                       "lc.mes_lancamento ";
            };
            // The three conditions do not overlap, so no entry is counted twice. The ordinary
            // entries need the IS NULL test, because a comparison with 'F' is never true for a
            // null. Only this last part is limited by the start month in the query; the other two
            // are limited in the reshape below.
            return part("lc.lanc_inicial IS NOT NULL AND   lc.lanc_inicial <> 'F'") + "UNION ALL " +
                   part("lc.lanc_inicial = 'F'") + "UNION ALL " +
                   part("lc.lanc_inicial IS NULL AND   lc.mes_lancamento >= " + s.mes) +
                   "ORDER BY   3,4";
        },
        "cdvinculorecurso",
        Clearing{"Erro ao limpar o Movimento das Contas Contábeis. ", {fromStartMonth}});
    // UNION ALL leaves one row per part, so an initial debit of 100 and an ordinary debit of 50 on
    // the same account, link and month 3 arrive as two rows and leave as one of 150. With start
    // month 3, an initial entry of month 1 is dropped, since its row from an earlier run is still
    // in the table.
    v.reshape = [](const db::ResultSet& rows, RunContext& ctx) {
        return sumPerKey(rows, {"vldebito", "vlcredito"}, "cdmesreferencia",
                         firstClearedPeriod(ctx.settings));
    };
    return v;
}

// Pronim: every period of the configured database; the whole year is replaced, and a failed
// clearing does not stop the load (the item still fails and is rolled back).
Variant pronim() {
    // The query has no year column and no year filter: the year written is the run's own, from
    // anoSincronizacao(), whatever the configured database holds.
    Variant v = byCode(
        4,
        [](const RunSettings&) {
            return "SELECT    sl.cdunidadegestora,   sl.cdmesreferencia,   sl.cdcontacontabil,   "
                   "sl.vldebito,   sl.vlcredito FROM (   SELECT     cdUnidadeGestora AS "
                   "cdunidadegestora,     dtMesMovimento AS cdmesreferencia,      "
                   "REPLACE(cdNivelContabil,'.','') AS cdcontacontabil,     sum(vlDebitoBruto - "
                   "vlDebitoEstorno) AS vldebito,     sum(vlCreditoBruto - vlCreditoEstorno) AS "
                   "vlcredito    FROM     dbo.DATAVIEW_SALDO_CONTA_CONTABIL   GROUP BY     "
                   "cdUnidadeGestora,     dtMesMovimento,      cdNivelContabil   ) AS sl     WHERE "
                   "  sl.vldebito <> 0 OR    sl.vlcredito <> 0 ORDER BY   1,2,3 ";
        },
        Clearing{"Erro ao limpar o Movimento das Contas Contábeis. ", {wholeYear}, true});
    v.caption = "Sincronizando o Movimento das Contas Contábeis...";
    v.switchDatabase = "";
    return v;
}

// Elotech: launched events with their account lines; the link is the resource of the bank
// account reached through the current account. Group 85 is the opening.
Variant elotech() {
    return withLookUps(
        5,
        [](const RunSettings& s) {
            const std::string& a = s.ano;
            const std::string m = QuotedStr(s.mes);
            // An account line belongs to its event only when all six key columns agree. The event
            // and the chart account are inner joins, so a line without either is left out. The way
            // to the bank account is made of left joins, so a line without one stays and simply
            // has no link.
            auto part = [&](const std::string& condition) {
                return "SELECT   el.exercicio AS cdanoexercicio,   ec.entidade AS "
                       "cdunidadegestora,   RPAD(pl.conta, 19 , '0') AS cdcontacontabil,   "
                       "cb.fonterecurso AS cdvinculorecurso,   EXTRACT(MONTH FROM el.data) AS "
                       "cdmesreferencia,   SUM(CASE WHEN ec.debcred = 'D' THEN ec.valor ELSE 0 "
                       "END) AS vldebito,   SUM(CASE WHEN ec.debcred = 'C' THEN ec.valor ELSE 0 "
                       "END) AS vlcredito FROM   siscop.eventoslancados el INNER JOIN   "
                       "siscop.eventoslancadosconta ec ON   ec.entidade = el.entidade AND   "
                       "ec.exercicio = el.exercicio AND   ec.nrolancamento = el.nrolancamento AND "
                       "  ec.tipoevento = el.tipoevento AND   ec.grupoevento = el.grupoevento AND "
                       "  ec.evento = el.evento INNER JOIN   siscop.plano pl ON   pl.entidade = "
                       "ec.entidade AND   pl.exercicio = ec.exercicio AND   pl.conta = ec.conta "
                       "LEFT JOIN   siscop.contacorrente cc ON   cc.entidade = ec.entidade AND   "
                       "cc.exercicio = ec.exercicio AND   cc.contacorrente = ec.contacorrente "
                       "LEFT JOIN   siscop.contabancariavinculo cv ON   cv.entidade = "
                       "cc.entidade AND   cv.contacorrente = cc.contacorrente LEFT JOIN   "
                       "siscop.contabancaria cb ON   cb.entidade = cv.entidade AND   "
                       "cb.reduzido = cv.reduzido WHERE   el.exercicio = " +
                       a + " AND   " + condition +
                       " GROUP BY   el.exercicio,   ec.entidade,   pl.conta,   cb.fonterecurso,  "
                       " EXTRACT(MONTH FROM el.data) ";
            };
            // Group 85 is read only when the run starts in month 1. With start month 4 the query
            // delivers the other groups from April on, the periods that fromStartMonth has just
            // emptied.
            return part("ec.grupoevento = 85 AND   " + m + " = 1") + "UNION ALL " +
                   part("ec.grupoevento <> 85 AND   EXTRACT(MONTH FROM el.data) >= " + m) +
                   "ORDER BY   3,4";
        },
        "cdvinculorecurso",
        Clearing{"Erro ao limpar os Movimentos das Contas Contábeis. ", {fromStartMonth}});
}

// e-Pública, first stage: movement type 0 opens the year. Period 0 is never cleared, so an
// opening read again is refused by the client database's key as already present.
std::string publicaMovements(const RunSettings& s) {
    // Period is the SQL text of the period column, either a constant 0 or the month of the
    // movement. The CASE has no ELSE, so a side without entries sums to null and COALESCE makes it
    // 0. Four zeros are always appended to the account code, unlike rpad, which fills up to a
    // width. The left joins keep movements that have no resource source.
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ex.nr_ano AS cdanoexercicio,   CONCAT(pl.cd_conta_plano,'0000') AS "
               "cdcontacontabil,   fr.cd_fonte_recurso,   ug.cd_unidade_gestora AS "
               "cdunidadegestora,   " +
               period +
               " AS cdmesreferencia,   COALESCE(sum(CASE WHEN cl.tp_lancamento = 0 THEN "
               "cl.vl_lancamento END),0) AS vldebito,   COALESCE(sum(CASE WHEN cl.tp_lancamento "
               "= 1 THEN cl.vl_lancamento END),0) AS vlcredito FROM   contabil_movimento cm "
               "INNER JOIN   exercicio ex ON   ex.id_exercicio = cm.exercicio_id_exercicio "
               "INNER JOIN   contabil_lancamento cl ON   cl.contabil_movimento_id = "
               "cm.id_contabil_movimento INNER JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   "
               "conta_plano pl ON   pl.id_conta_plano = ct.plano_id_conta_plano INNER JOIN   "
               "unidade_gestora ug ON   ug.id_unidade_gestora = cm.unidade_id_unidade_gestora "
               "LEFT JOIN   contabil_controle_conta cc ON   cc.controle_id_contabil_controle = "
               "ct.id_contabil_controle AND   cc.exercicio_id_exercicio = ex.id_exercicio LEFT "
               "JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = cc.fonte_id_fonte_recurso "
               "WHERE   ex.nr_ano = " +
               s.ano + " AND   " + condition +
               " AND   EXTRACT(MONTH FROM cm.dt_contabil_movimento) >= " + s.mes +
               " GROUP BY   1,2,3,4,5 ";
    };
    // UNION cannot merge rows across the two parts, because one has period 0 and the other the
    // months 1 to 12. Ordering by account and resource source keeps equal codes together for the
    // missing-code report.
    return part("0", "cl.tp_movimento = 0") + "UNION " +
           part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)", "cl.tp_movimento <> 0") +
           "ORDER BY   2,3";
}

// e-Pública, second stage: the short accounts of the movements from the start month, each
// registered once (year, managing unit, short code), then their movements. The movement finds
// its short account when it is written, so one whose registration failed gets no id.
std::string publicaShortMovements(const RunSettings& s) {
    // One result serves both steps of stage 2: the codes and the name register the short account,
    // the period and the sums make the movement. Here the opening is recognised by type 40 of the
    // movement, not by the entry's own type as in publicaMovements. The dates run from the first
    // day of the start month to the end of the year, so year 2024 with month 03 starts at
    // 2024-03-01.
    const std::string& a = s.ano;
    return "SELECT   CONCAT(pl.cd_conta_plano,'0000') AS cdcontacontabil,   cc.cd_conta_contabil "
           "AS cdcontacontabilcurta,   cc.ds_conta_contabil AS nmcontacontabilcurta,   "
           "ug.cd_unidade_gestora AS cdunidadegestora,   CASE WHEN mv.tp_movimento = 40 THEN 0 "
           "ELSE EXTRACT(MONTH FROM cm.dt_contabil_movimento) END AS cdmesreferencia,   "
           "SUM(CASE WHEN cl.tp_lancamento = 0 THEN cl.vl_lancamento ELSE 0 END) AS vldebito,   "
           "SUM(CASE WHEN cl.tp_lancamento = 1 THEN cl.vl_lancamento ELSE 0 END) AS vlcredito "
           "FROM   contabil_lancamento cl INNER JOIN   contabil_movimento cm ON   "
           "cm.id_contabil_movimento = cl.contabil_movimento_id INNER JOIN   movimento mv ON   "
           "mv.id_movimento = cm.movimento_id_movimento INNER JOIN   contabil_controle ct ON   "
           "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   "
           "contabil_controle_conta cz ON   cz.controle_id_contabil_controle = "
           "ct.id_contabil_controle INNER JOIN   conta_contabil cc ON   cc.id_conta_contabil = "
           "cz.conta_id_conta_contabil INNER JOIN   conta_plano pl ON   pl.id_conta_plano = "
           "cc.plano_id_conta_plano INNER JOIN   unidade_gestora ug ON   ug.id_unidade_gestora = "
           "cm.unidade_id_unidade_gestora WHERE   cm.dt_contabil_movimento >= '" +
           a + "-" + s.mes + "-01' AND   cm.dt_contabil_movimento <= '" + a +
           "-12-31' GROUP BY   1,2,3,4,5 ORDER BY   4,2,5";
}

// The short movements the first step of stage 2 read, for its second step.
db::ResultSet& shortRows() {
    // Filled by the reshape of the registration step and emptied by the load of the movement step;
    // outside that span it holds nothing of use.
    static db::ResultSet rows;
    return rows;
}

Variant publica() {
    // The link column is cd_fonte_recurso, so both the id parameter and the missing-code check
    // read the resource source under that name and search it among the year's link codes.
    Variant v = withLookUps(
        6, publicaMovements, "cd_fonte_recurso",
        Clearing{"Erro ao Excluir o Movimento das Contas Contábeis. ", {[](const RunSettings& s) {
                     // Has no special case for month 1, unlike fromStartMonth: a run from month 1
                     // deletes periods 1 and up and leaves the opening rows where they are.
                     return "DELETE FROM   shcontabil.tbmovimentocontacontabil WHERE   "
                            "cdanoexercicio = " +
                            s.ano + " AND   cdmesreferencia >= " + s.mes + " ";
                 }}});
    v.caption = "";
    // Replaces the caption set by withLookUps, showing the resource source where the others show
    // the amounts.
    v.rowCaption = [](const SourceRow& row) {
        return row["cdcontacontabil"] + " - " + row["cd_fonte_recurso"] + " - " +
               row["cdmesreferencia"];
    };

    const std::string stageCaption =
        "Etapa 2 - Sincronizando Movimento das Contas Contábeis (Contas Curtas)...";
    auto shortCaption = [](const SourceRow& row) {
        return row["cdcontacontabilcurta"] + " - " + row["cdmesreferencia"];
    };
    // Has to run before movementsStage, for two reasons: its reshape keeps the rows that the other
    // stage writes, and its inserts create the short accounts that the other stage's statement
    // searches for.
    Variant accountsStage;
    accountsStage.empresa = 6;
    accountsStage.caption = stageCaption;
    accountsStage.errorPrefix = "Erro ao sincronizar as Contas Contábeis Curtas. ";
    accountsStage.query = publicaShortMovements;
    // The id is worked out by each insert, as this stage draws none in advance: after a highest id
    // of 41 comes 42, and an empty table starts at 1.
    accountsStage.statement =
        "INSERT INTO shcontabil.tbcontacontabilcurta (idcontacontabilcurta, cdanoexercicio, "
        "idunidadegestora, idplanocontabil, cdcontacontabilcurta, nmcontacontabilcurta) VALUES "
        "((select coalesce(max(idcontacontabilcurta)+1,1) as nextid from "
        "shcontabil.tbcontacontabilcurta), $1, (select idunidadegestora from "
        "shcontabil.tbunidadegestora where cdunidadegestora = $2), (select idplanocontabil from "
        "shcontabil.tbplanocontabil where cdanoexercicio = $1 and cdcontacontabil = $3), $4, $5)";
    accountsStage.params = {anoSincronizacao(), colText("cdunidadegestora"),
                            colText("cdcontacontabil"), colText("cdcontacontabilcurta"),
                            colText("nmcontacontabilcurta")};
    accountsStage.rowCaption = [](const SourceRow& row) {
        return row["cdcontacontabilcurta"] + " - " + row["nmcontacontabilcurta"];
    };
    // One registration per short account: the rows of its other periods would only be
    // refused as present. The rows are kept for the movements, so the query is sent once.
    accountsStage.reshape = [](const db::ResultSet& rows, RunContext&) {
        // The full rows are copied before they are reduced, because the reduced set has neither
        // period nor amounts and the movements need both.
        shortRows() = rows;
        db::ResultSet keys;
        // Period and amounts are left out on purpose: a short account with movements in periods 1,
        // 2 and 3 then gives three equal rows, which can be reduced to one. The names have to
        // match the aliases in publicaShortMovements.
        keys.columns = {"cdunidadegestora", "cdcontacontabil", "cdcontacontabilcurta",
                        "nmcontacontabilcurta"};
        for (std::size_t r = 0; r < rows.rowCount(); ++r) {
            std::vector<std::string> values;
            std::vector<bool> nulls;
            for (const std::string& c : keys.columns) {
                const auto at = static_cast<std::size_t>(rows.columnIndex(c));
                values.emplace_back(rows.value(r, at));
                // The null marks travel beside the values, so that a null name is not turned into
                // an empty text.
                nulls.push_back(rows.isNull(r, at));
            }
            keys.addRow(values, nulls);
        }
        keys.finish();
        // With no amount columns given there is nothing to add up, and the call serves only to
        // leave one row per key.
        return sumPerKey(keys, {});
    };

    Variant movementsStage;
    movementsStage.empresa = 6;
    movementsStage.caption = stageCaption;
    movementsStage.errorPrefix = "Erro ao sincronizar O Movimento das Contas Contábeis Curtas. ";
    // Clears only the movements. The short accounts stay registered from run to run, and the
    // opening in period 0 stays as well, because the start month is compared directly.
    movementsStage.clearing = Clearing{
        "Erro ao Excluir o Movimento das Contas Contábeis Curtas. ", {[](const RunSettings& s) {
            return "DELETE FROM   shcontabil.tbmovimentocontacontabilcurta WHERE   "
                   "cdanoexercicio = " +
                   s.ano + " AND   cdmesreferencia >= " + s.mes + " ";
        }}};
    // Takes the place of a query: this stage sends nothing to the source and writes the rows kept
    // by the registration step.
    movementsStage.load = [](RunContext& ctx, const RowWriter& writer) {
        const db::ResultSet rows = std::move(shortRows());
        // A moved-from object is valid but its content is not specified, so a new empty set is
        // assigned; otherwise a later run might find old rows here.
        shortRows() = db::ResultSet();
        return writeRows(rows, writer, ctx, ctx.stats);
    };
    // The managing unit is searched twice, once for the row itself and once to find the short
    // account, because a short code identifies an account only together with year and unit.
    movementsStage.statement =
        "INSERT INTO shcontabil.tbmovimentocontacontabilcurta (idmovimentocontacontabilcurta, "
        "idunidadegestora, idcontacontabilcurta, cdanoexercicio, cdmesreferencia, vldebito, "
        "vlcredito) VALUES ($7, (select idunidadegestora from "
        "shcontabil.tbunidadegestora where cdunidadegestora = $1), (select idcontacontabilcurta "
        "from shcontabil.tbcontacontabilcurta where cdanoexercicio = $2 and idunidadegestora = "
        "(select idunidadegestora from shcontabil.tbunidadegestora where cdunidadegestora = $1) "
        "and cdcontacontabilcurta = $3), $2, $4, $5, $6)";
    movementsStage.params = {
        colText("cdunidadegestora"),           anoSincronizacao(),
        colText("cdcontacontabilcurta"),       colText("cdmesreferencia"),
        FormataNumeroSql(colText("vldebito")), FormataNumeroSql(colText("vlcredito"))};
    // The ids are drawn by the frame here, in contrast to the registration step, and arrive as $7
    // after the six parameters.
    movementsStage.drawnIds =
        DrawnIds{"shcontabil.tbmovimentocontacontabilcurta", "idmovimentocontacontabilcurta"};
    movementsStage.rowCaption = shortCaption;
    v.stages = {accountsStage, movementsStage};
    return v;
}

// Equiplano: debits summed on the debit account, credits on the credit account, both
// positive; movement type 1 is the opening; every month, the whole year replaced.
Variant equiplano() {
    // The query has no start month, which is why it is paired with wholeYear. The account code
    // goes to the chart search as the source gives it, without padding.
    return byCode(
        8,
        [](const RunSettings& s) {
            const std::string& a = s.ano;
            // Each booking holds its debit and its credit account in two columns of one row, so
            // the table is read once per side, with a literal 0 for the other amount. A booking of
            // 200 with debit account A and credit account B gives A with 200 and 0, and B with 0
            // and 200.
            auto side = [&](const std::string& account, const std::string& debit,
                            const std::string& credit) {
                return "SELECT   LC.CODENTIDADE AS CDUNIDADEGESTORA,   CASE WHEN "
                       "LC.IDTIPOMOVIMCONTABIL = 1 THEN 0 ELSE EXTRACT(MONTH FROM "
                       "LC.DTLANCAMENTO) END AS CDMESREFERENCIA,   PC.CODCONTACONTABIL AS "
                       "CDCONTACONTABIL,   " +
                       debit + " AS VLDEBITO,   " + credit +
                       " AS VLCREDITO FROM   SCP55_LCTOCONTABIL LC INNER JOIN   "
                       "SCP55_CONTACONTABIL PC ON   PC.IDCONTACONTABIL = LC." +
                       account + " WHERE   LC.EXERCICIO = " + a +
                       " AND   lc.RECORDSTATUS = 2 AND   LC.IDTIPOMOVIMCONTABIL IN (1,2,3) ";
            };
            // UNION ALL matters: a plain UNION would drop one of two bookings with the same unit,
            // period, account and value. The outer sum then joins both sides, so an account
            // debited 200 and credited 50 in one period becomes a single row with 200 and 50, not
            // a balance of 150.
            return "SELECT   MV.CDUNIDADEGESTORA,   MV.CDMESREFERENCIA,   MV.CDCONTACONTABIL,   "
                   "SUM(MV.VLDEBITO) AS VLDEBITO,   SUM(MV.VLCREDITO) AS VLCREDITO FROM (" +
                   side("IDCONTACONTABIL_D", "LC.VALOR", "0") + "UNION ALL " +
                   side("IDCONTACONTABIL_C", "0", "LC.VALOR") +
                   ") MV GROUP BY   1,2,3 ORDER BY   1,2,3";
        },
        Clearing{"Erro ao Excluir o Movimento das Contas Contábeis. ", {wholeYear}});
}

}  // namespace

const Unit& UniMovContab() {
    // Built once, on the first call, and shared from then on. The variants therefore hold no year
    // or month themselves: their queries and clearings receive the settings when they are run.
    static const Unit unit{"UniMovContab",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
