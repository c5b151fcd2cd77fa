// Revenue budget (orçamento da receita) of the year: the forecast amount per revenue account,
// managing unit and resource link. The year is replaced whole; Elotech and e-Pública split one
// budgeted amount over resource links so that the parts add up to the whole. Afterwards the
// client database's view of budgeted and collected revenue is refreshed.
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/revenue/RevenueParts.h"
#include "entities/revenue/ShareSplit.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Orçamento da Receita...";
const char* const kPrefix = "Erro ao sincronizar o Orçamento da Receita. ";
// Kept apart from kPrefix so that a failed delete of the year can be told from a failed insert of
// a row.
const char* const kClearPrefix = "Erro ao limpar o Orçamento da Receita. ";

// The new id ($8) drawn by the frame after the clearing.
std::string insertBudget(const std::string& tail = "") {
    // The placeholders follow the order of `params` in variant(): $1 and $2 are the year and
    // account, $3 the managing unit, $4 and $5 the year and resource link, $6 the year column, $7
    // the amount. The year is bound three times because each place has its own number. `tail`
    // lands after the VALUES list, which is where publica() needs its ON CONFLICT clause.
    return "INSERT INTO shcontabil.tbreceitaorcada (idreceitaorcada, idplanoreceita, "
           "idunidadegestora, idvinculorecurso, cdanoexercicio, vlorcado) VALUES ($8, " +
           accountId(1, 2) + ", " + managingUnitId(3) + ", " + resourceLinkId(4, 5) + ", $6, $7)" +
           tail;
}

// Common base of the six variants. A query, or the reshape step set on top of it, must deliver the
// columns cdcontareceita, cdunidadegestora, cdvinculorecurso and vlorcado, since the parameters
// read them by name. The year is taken from anoSincronizacao(), so a query may leave out
// cdanoexercicio, as those of Pronim, Elotech and e-Pública do.
Variant variant(int empresa, SqlText query) {
    UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = insertBudget(),
        .params = {anoSincronizacao(), colText("cdcontareceita"), colText("cdunidadegestora"),
                   anoSincronizacao(), colText("cdvinculorecurso"), anoSincronizacao(),
                   FormataNumeroSql(colText("vlorcado"))},
        .rowCaption =
            [](const SourceRow& row) {
                // Reads vlorcado; elotech() puts another caption in its place.
                return accountLinkAmount(row, "cdcontareceita", "cdvinculorecurso", "vlorcado");
            },
    };
    Variant v = parts.variant(empresa, std::move(query));
    // The condition is the year alone, so the rows of every managing unit in that year go, while
    // other years stay. The text is built from the settings handed to the lambda, not when the
    // variant is made. publica() leans on this clearing: its statement adds to a row already
    // there, so amounts left from an earlier run would be counted twice.
    v.clearing = Clearing{kClearPrefix, {[](const RunSettings& s) {
                              return "DELETE FROM   shcontabil.tbreceitaorcada WHERE   "
                                     "cdanoexercicio = " +
                                     s.ano + " ";
                          }}};
    v.drawnIds = DrawnIds{"shcontabil.tbreceitaorcada", "idreceitaorcada"};
    v.afterItem = refreshRevenueView;
    return v;
}

// The account is filled on the right to 19 characters, so 411180 becomes 4111800000000000000; rpad
// would also cut a longer code to 19. The sign is decided on the first digit of the unpadded code.
// ORDER BY 3,2,4 means managing unit, account, resource link.
Variant ipm() {
    // Deduction accounts (beginning with 9) are written negative.
    return variant(2, [](const RunSettings& s) {
        return "select   loaano as cdanoexercicio,   rpad(cast(plncodigo as varchar), 19, '0') as "
               "cdcontareceita,   clicodigo as cdunidadegestora,   vincodigo as "
               "cdvinculorecurso,   case substring(cast(plncodigo as varchar) from 1 for 1)     "
               "when '9' then orcvalor *-1     else orcvalor   end as vlorcado from   "
               "wpl.tborcamento where   loaano = " +
               s.ano + " order by   3,2,4";
    });
}

// Betha Sapo: the resource link is composed as for the links item (group, TCE especificação to
// two digits, resource to four, detail to two). Paraná writes rubrics 49... as 91...
std::string sapoQuery(const RunSettings& s) {
    const std::string& a = s.ano;
    const bool pr = s.estado == "PR";
    // In Paraná the rubric 49512 gives 91512 and, with the closing zeros, 915120000; other rubrics
    // only get the zeros. The GROUP BY works on the raw rubric, not on this rewritten account.
    const std::string account =
        pr ? "  CASE     WHEN substring(rc.i_rubricas, 1, 2) = '49' THEN "
             "'91'||substring(rc.i_rubricas, 3, 50)||'0000'     ELSE rc.i_rubricas||'0000'   "
             "END AS cdcontareceita, "
           : "  rc.i_rubricas||'0000' as cdcontareceita, ";
    // Only the WHEN and ELSE arms stand here; the CASE and END around them are in the main text
    // below. Paraná negates rubrics beginning with 49 or 9 and keeps the rest. Elsewhere what
    // begins with 4 stays positive, 49 included, and everything else is negated. The test reads
    // the source rubric, so it must look for 49 and not for the rewritten 91.
    const std::string amount = pr ? "    WHEN substring(rc.i_rubricas, 1, 2) = '49' THEN "
                                    "sum(rc.valor) *-1     WHEN substring(rc.i_rubricas, 1, 1) "
                                    "= '9' THEN sum(rc.valor) *-1     ELSE sum(rc.valor) "
                                  : "    WHEN SUBSTRING(rc.i_rubricas,1,1) = '4' THEN "
                                    "sum(rc.valor)     ELSE sum(rc.valor)*-1 ";
    // Group 1, especificação 5, resource 12 and detail 0 compose the link 1 05 0012 00, that is
    // 105001200. All parts of the link are in the GROUP BY, so receipts of one unit, rubric and
    // link are summed into one row. The filter on rc.valor drops single zero receipts before the
    // sum.
    return "select   " + a + " as cdanoexercicio,   rc.i_entidades as cdunidadegestora, " +
           account +
           "\t vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN 1 THEN "
           "CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE CAST(vr.i_especificacao_tce AS "
           "VARCHAR) END  ||replicate('0', (4 - char_length(vr.i_recursos)))||vr.i_recursos||"
           "replicate('0', (2 - char_length(dr.i_detalhe_especif_rec)))||"
           "dr.i_detalhe_especif_rec AS cdvinculorecurso,   CASE " +
           amount +
           "  END AS vlorcado from   sapo.receitas rc LEFT JOIN   sapo.relac_especif_recursos "
           "vr ON   vr.ano_exerc = rc.ano_exerc AND   vr.i_entidades = rc.i_entidades AND   "
           "vr.i_recursos = rc.i_recursos LEFT JOIN \t  sapo.detalhe_especif_rec dr \tON \t  "
           "dr.ano_exerc = rc.ano_exerc AND \t  dr.i_entidades = rc.i_entidades AND \t  "
           "dr.i_detalhe_especif_rec = rc.i_detalhe_especif_rec where   rc.ano_exerc = " +
           a +
           " AND   rc.valor <> 0 GROUP BY   rc.i_entidades,   rc.i_rubricas,   vr.i_recursos,   "
           "vr.i_especificacao_tce,   dr.i_detalhe_especif_rec,   vr.grupo ORDER BY   "
           "rc.i_entidades,   rc.i_rubricas ASC ";
}

Variant betha() {
    return variant(3, sapoQuery);
}

// Pronim: the revenue account is '4' or '9' and the eight category levels, levels 5 and 8 to
// two digits, closed by eight zeros.
std::string pronimHalf(char lead, const std::string& amount, const std::string& nonZero) {
    // One half of the union. `amount` must bring its own alias vlorcado, and `nonZero` filters
    // rows before they are grouped. With lead 4 and levels 1,1,1,2,4,0,1,1 the account is 4 1112
    // 04 0 1 01 plus eight zeros, 19 characters as long as the unpadded levels have one digit
    // each. A level 5 of 4 written without its zero would shift all the digits after it.
    return std::string("select   rc.cdUnidadeGestora as cdunidadegestora,   '") + lead +
           "'+cast(cdCategoriaNivel1 as varchar)+   cast(cdCategoriaNivel2 as varchar)+   "
           "cast(cdCategoriaNivel3 as varchar)+   cast(cdCategoriaNivel4 as varchar)+   "
           "right(replicate('0',2) + convert(VARCHAR,cdCategoriaNivel5),2)+   "
           "cast(cdCategoriaNivel6 as varchar)+   cast(cdCategoriaNivel7 as varchar)+   "
           "right(replicate('0',2) + convert(VARCHAR,cdCategoriaNivel8),2)+'00000000' as "
           "cdcontareceita,   rc.cdFonteRecurso_Receita as cdvinculorecurso,   " +
           amount + " from   QuerySaldoReceita rc where   " + nonZero +
           " group by   rc.cdUnidadeGestora,   rc.cdCategoriaNivel1,   rc.cdCategoriaNivel2,   "
           "rc.cdCategoriaNivel3,   rc.cdCategoriaNivel4,   rc.cdCategoriaNivel5,   "
           "rc.cdCategoriaNivel6,   rc.cdCategoriaNivel7,   rc.cdCategoriaNivel8,   "
           "rc.cdFonteRecurso_Receita ";
}

Variant pronim() {
    Variant v = variant(4, [](const RunSettings&) {
        // One source row can feed both halves: a gross forecast of 1000 and a deduction of 200
        // give a 4... row of 1000 and a 9... row of -200. A plain union drops equal rows, but the
        // lead digit keeps the halves from ever matching each other.
        return pronimHalf('4', "sum(vlReceitaPrevistaBruta) as vlorcado",
                          "rc.vlReceitaPrevistaBruta <> 0") +
               "union " +
               pronimHalf('9', "sum(vlReceitaPrevistaDeducao) *-1 as vlorcado",
                          "rc.vlReceitaPrevistaDeducao <> 0");
    });
    v.switchDatabase = "";
    return v;
}

// Operation type 1 gives the 4... accounts; all other types give the 9... accounts, summed per
// unit, revenue, link and percentage. Each row carries the full amount, the percentage and the
// share already rounded to cents, from which elotechSplit picks. The closing ORDER BY 1,2,4 covers
// both halves and sorts by unit, account and percentage; elotechSplit gives wrong remainders
// without it. UNION ALL keeps equal rows.
std::string elotechQuery(const RunSettings& s) {
    const std::string& a = s.ano;
    // The same account expression serves both halves; only the lead digit put before it differs.
    const std::string code = elotechAccount(s, "rc.receita");
    return "SELECT    CAST(rc.entidade AS INTEGER) cdunidadegestora,    '4'||" + code +
           " AS cdcontareceita,   rt.vinculofonterecurso AS cdvinculorecurso,   rt.percentual AS "
           "vlpercentual,   rc.valororcado AS vlorcadototal,   cast((rc.valororcado * "
           "rt.percentual) / 100 AS numeric(19,2)) AS vlorcadovinculo FROM    siscop.receita rc "
           "LEFT JOIN   siscop.receita_fontetce rt ON   rt.entidade = rc.entidade AND   "
           "rt.exercicio = rc.exercicio AND   rt.fonterecurso = rc.fonterecurso AND   "
           "rt.idtipooperacaoreceita = rc.idtipooperacaoreceita AND   rt.receita = rc.receita "
           "WHERE    rc.exercicio = " +
           a +
           " AND    rc.idtipooperacaoreceita IN (1) AND   rc.movsn = 'S' AND    rt.percentual "
           "<> 0 AND    rc.valororcado <> 0    UNION ALL    SELECT    CAST(rc.entidade AS "
           "INTEGER) cdunidadegestora,    '9'||" +
           code +
           " AS cdcontareceita,   rt.vinculofonterecurso AS cdvinculorecurso,   rt.percentual "
           "AS vlpercentual,   sum(rc.valororcado) AS vlorcadototal,   "
           "cast((sum(rc.valororcado) * rt.percentual) / 100 AS numeric(19,2)) AS "
           "vlorcadovinculo FROM    siscop.receita rc LEFT JOIN   siscop.receita_fontetce rt "
           "ON   rt.entidade = rc.entidade AND   rt.exercicio = rc.exercicio AND   "
           "rt.fonterecurso = rc.fonterecurso AND   rt.idtipooperacaoreceita = "
           "rc.idtipooperacaoreceita AND   rt.receita = rc.receita WHERE    rc.exercicio = " +
           a +
           " AND    rc.idtipooperacaoreceita NOT IN (1) AND   rc.movsn = 'S' AND    "
           "rc.valororcado <> 0 AND   rt.vinculofonterecurso IS NOT null   GROUP BY   "
           "rc.entidade,   rc.receita,   rt.vinculofonterecurso,   rt.percentual ORDER BY    "
           "1,2,4 ";
}

// The rows as read plus the column `column`, one value per row from `value`.
db::ResultSet withColumn(const db::ResultSet& in, const std::string& column,
                         const std::function<std::string(const SourceRow&)>& value,
                         const RunContext& ctx) {
    db::ResultSet out;
    out.columns = in.columns;
    out.columns.push_back(column);
    out.reserveRows(in.rowCount());
    // `value` is called once per row, in row order. elotechSplit depends on that, because its
    // lambda carries a running sum from one row to the next.
    for (std::size_t r = 0; r < in.rowCount(); ++r) {
        SourceRow row(in, r, &ctx.settings);
        std::vector<std::string> values = in.row(r);
        std::vector<bool> nulls = in.rowNulls(r);
        values.push_back(value(row));
        // The added value is never null, whatever the nulls of the row it was worked out from. It
        // goes in last, so the earlier columns keep their positions.
        nulls.push_back(false);
        out.addRow(values, nulls);
    }
    out.finish();
    return out;
}

// Rows come by managing unit, account and ascending percentage. A share of 100 % takes the
// total; a share above 50 % takes the total less the smaller shares of its unit and account
// already written; the others are the source's rounded share.
db::ResultSet elotechSplit(const db::ResultSet& rows, RunContext& ctx) {
    // Empty at first, so the first row always counts as a new key.
    std::optional<std::pair<std::string, std::string>> current;
    long long running = 0;
    return withColumn(
        rows, "vlorcado",
        [&](const SourceRow& row) {
            // The sum belongs to one unit's account: units that share an account start afresh.
            std::pair<std::string, std::string> key{row["cdunidadegestora"], row["cdcontareceita"]};
            if (key != current) {
                current = key;
                running = 0;
            }
            // The text 100.00 parses to exactly 100, which makes the equality test below sound.
            // Text that doesn't begin with a number gives 0 and takes the rounded share.
            const double percentage = std::strtod(row["vlpercentual"].c_str(), nullptr);
            if (percentage == 100)
                return centsText(rowCents(row, "vlorcadototal"));
            // Example: 100.04 over 10, 30 and 60 %. The first two rows write 10.00 and 30.01, so
            // `running` is 40.01 and the last takes 60.03. Its own rounded share would be 60.02
            // and a cent would be lost. This works only if the smaller shares came before it.
            if (percentage > 50)
                return centsText(rowCents(row, "vlorcadototal") - running);
            const long long share = rowCents(row, "vlorcadovinculo");
            // Summed in whole cents, so no binary fractions creep into the remainder.
            running += share;
            return centsText(share);
        },
        ctx);
}

Variant elotech() {
    // The query has no vlorcado of its own; elotechSplit adds the column that the shared parameter
    // list reads.
    Variant v = variant(5, elotechQuery);
    v.reshape = elotechSplit;
    // Shows the share as the source rounded it, which can differ by a cent from the amount
    // written.
    v.rowCaption = [](const SourceRow& row) {
        return accountLinkAmount(row, "cdcontareceita", "cdvinculorecurso", "vlorcadovinculo");
    };
    return v;
}

// e-Pública: each revenue's amount is split over its resource shares (read per revenue); a
// revenue of one share is written whole. Revenues of one account, unit and link in the year
// are summed into one row.
const char* const kPublicaShares =
    "SELECT   fr.cd_fonte_recurso as cdvinculorecurso,   rr.vl_percentual as vlpercentual "
    "FROM   receita_recurso rr INNER JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = "
    "rr.fonte_recurso_id_fonte_recurso WHERE   rr.receita_id_receita = ? ORDER BY   "
    "rr.vl_percentual ASC";
// A revenue without any share is budgeted under the link the collection gives postings
// without resource, never left out.
const char* const kNoResource = "10000";

// Builds a new result of four columns instead of extending the old one, since one revenue may give
// several rows or none. idreceita serves only to read the shares and is not passed on.
db::ResultSet publicaSplit(const db::ResultSet& rows, RunContext& ctx) {
    db::ResultSet out;
    out.columns = {"cdunidadegestora", "cdcontareceita", "cdvinculorecurso", "vlorcado"};
    db::Query& shares = ctx.dm.ZQryOrigem02;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        SourceRow row(rows, r, &ctx.settings);
        // The CASE in publica() has no ELSE: besides an unlisted revenue type, a natureza code
        // that is not 12 or 14 characters long also ends without an account and is skipped.
        const std::string account = row["cdcontareceita"];
        if (account.empty())
            continue;  // a revenue type that gives no account
        // One query object is used again for each revenue, so it is closed before the next text
        // and parameter are set, and once more after the loop.
        shares.close();
        shares.setSql(kPublicaShares);
        shares.setParams({row["idreceita"]});
        shares.open();
        // A reference into the query object, not a copy: whatever is needed from it has to be
        // copied into `out` before the next round closes the query.
        const db::ResultSet& found = shares.result();
        const std::string unit = row["cdunidadegestora"];
        // With a single share its percentage is not looked at: the revenue is written whole even
        // if the share says less than 100.
        if (found.rowCount() <= 1) {
            const std::string link =
                found.rowCount() == 1 ? std::string(found.value(0, 0)) : kNoResource;
            // An amount that comes back without a value is written as null rather than as zero;
            // the empty text beside the flag only fills the place.
            db::Param amount = run::FormataNumeroSql(std::string_view(row["vlorcado"]));
            out.addRow({unit, account, link, amount ? *amount : ""},
                       {false, false, false, !amount});
            continue;
        }
        std::vector<std::string> percentages;
        for (std::size_t s = 0; s < found.rowCount(); ++s)
            percentages.emplace_back(found.value(s, 1));
        // parts[s] is matched to share row s by index alone, so the percentages must be handed
        // over in the order in which the shares were read.
        const std::vector<long long> parts = splitByShares(rowCents(row, "vlorcado"), percentages);
        for (std::size_t s = 0; s < parts.size(); ++s)
            out.addRow({unit, account, std::string(found.value(s, 0)), centsText(parts[s])});
    }
    shares.close();
    out.finish();
    return out;
}

// The query yields one row per revenue value and no resource link; publicaSplit supplies it. Two
// revenues of 100.00 and 50.00 with the same account, unit and link arrive as two rows, and the
// second update leaves 150.00 in the table.
Variant publica() {
    Variant v = variant(6, [](const RunSettings& s) {
        std::string account = "CASE ";
        // Each type adds two WHEN arms. Type 0 leads with 4, types 3, 5 and 7 with 9. The closing
        // zeros bring both code lengths to 19 characters: 1 + 14 + 4 and 1 + 12 + 6.
        for (const char* type : {"3", "5", "7", "0"}) {
            // `type` is turned into a std::string because == on two char pointers would compare
            // addresses, not text.
            const std::string lead = std::string(type) == "0" ? "4" : "9";
            account += "     WHEN rc.tp_receita = " + std::string(type) +
                       " AND LENGTH(rn.cd_natureza_receita) = 14 THEN CONCAT('" + lead +
                       "',rn.cd_natureza_receita,'0000')      WHEN rc.tp_receita = " + type +
                       " AND LENGTH(rn.cd_natureza_receita) = 12 THEN CONCAT('" + lead +
                       "',rn.cd_natureza_receita,'000000') ";
        }
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   rc.id_receita AS "
               "idreceita,   " +
               account +
               "   END AS cdcontareceita,   rv.vl_receita AS vlorcado FROM   exercicio ex INNER "
               "JOIN    loa lo ON    lo.exercicio_id_exercicio = ex.id_exercicio INNER JOIN   "
               "receita rc ON    rc.loa_id_loa = lo.id_loa INNER JOIN    receita_valor rv ON    "
               "rv.receita_id_receita = rc.id_receita INNER JOIN    unidade_gestora ug  ON    "
               "ug.id_unidade_gestora = rc.unidade_gestora_id INNER JOIN    receita_natureza rn "
               " ON    rn.id_natureza_receita = rc.natureza_id_natureza_receita   WHERE    "
               "ex.nr_ano = " +
               s.ano + " ORDER BY    1,3 ";
    });
    v.reshape = publicaSplit;
    // The look-up of a row written earlier in this run is the table's key (year, account,
    // managing unit, link): a second amount for it is added to that row.
    v.statement = insertBudget(
        " ON CONFLICT ON CONSTRAINT ukreceitaorcada DO UPDATE SET vlorcado = "
        "shcontabil.tbreceitaorcada.vlorcado + EXCLUDED.vlorcado");
    return v;
}

// The lead digit and the sign hang on the same test in two separate CASEs, so a change to one must
// be made in the other. A forecast of 200.00 under type 5 becomes a 9... account with -200.00.
// Sorting uses the code without its lead digit, which keeps the 4 and 9 rows of one account
// together.
Variant equiplano() {
    // Operation type 5 is a deduction: account 9... with a negative amount.
    return variant(8, [](const RunSettings& s) {
        return "SELECT   CASE     WHEN RO.IDTIPOOPERACAORECEITA  = 5 THEN '9'||PR.CODCONTARECEITA "
               "    ELSE '4'||PR.CODCONTARECEITA   END AS CDCONTARECEITA,     PR.CODENTIDADE AS "
               "CDUNIDADEGESTORA,     FR.CODFONTERECURSO AS CDVINCULORECURSO,   PR.EXERCICIO AS "
               "CDANOEXERCICIO,   CASE     WHEN RO.IDTIPOOPERACAORECEITA  = 5 THEN "
               "(RF.VALORPREVISTO * -1)     ELSE RF.VALORPREVISTO   END AS VLORCADO FROM   "
               "SCP55_CONTARECEITATIPOOPERACAO RO INNER JOIN    SCP55_CONTARECEITA PR  ON   "
               "PR.IDCONTARECEITA = RO.IDCONTARECEITA INNER JOIN   "
               "SCP55_CONTARECEITAFONTERECURSO RF ON   RF.IDCONTARECEITATIPOOPERACAO = "
               "RO.IDCONTARECEITATIPOOPERACAO INNER JOIN   SCP55_FONTERECURSO FR ON   "
               "FR.IDFONTERECURSO = RF.IDFONTERECURSO  WHERE   PR.EXERCICIO = " +
               s.ano + " AND   rf.VALORPREVISTO <> 0 ORDER BY   PR.CODCONTARECEITA ASC ";
    });
}

}  // namespace

const Unit& UniOrcReceit() {
    // Built once, on the first call, and shared by all later callers. Nothing of a particular run
    // is held in it: year and state reach the queries through the RunSettings argument.
    static const Unit unit{"UniOrcReceit",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
