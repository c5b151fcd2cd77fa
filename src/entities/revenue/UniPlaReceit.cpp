// Revenue chart of accounts (plano de contas da receita) of the year: 19-digit account codes,
// names and whether an account receives postings. Most variants also write each account's
// deduction twin, whose code begins with 9. Revenue budget and collection look accounts up by
// year and code. After the rows the client database post-processes the year's chart.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/revenue/RevenueParts.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Contas de Receita...";
const char* const kPrefix = "Erro ao sincronizar as Contas de Receita. ";

// Account codes are compared as text, so stored codes must read back as their digits.
std::string presentAccounts(const RunSettings& s) {
    // Supplies the list for the preFilter of ipm() and publica(). It covers the run's year only,
    // since the same code exists once more in the chart of another year.
    return "SELECT CAST(cdcontareceita AS VARCHAR) AS cdcontareceita FROM "
           "shcontabil.tbplanoreceita WHERE cdanoexercicio = " +
           s.ano + " ORDER BY 1;";
}

// Both functions are called for their effect on the client database, and their result is not read.
// The posting flags come first and the automatic relations second; publica() keeps that order with
// its own way of setting the flags.
void updateFlagsAndRelate(RunContext& ctx) {
    const std::string& a = ctx.settings.ano;
    openOnClient(ctx, "SELECT * FROM shcontabil.fnupdateflagplano(" + a + ",'R')");
    openOnClient(
        ctx, "SELECT * FROM shcontabil.fnloadrelacionamentoautomaticoentidade(" + a + ", 'R');");
}

// IPM and e-Pública post-process only when the source gave rows; the others always do.
enum class Closing { Always, WhenRowsRead };

// Common frame for the source systems. Each query must return cdcontareceita, nmcontareceita and
// flrecebelancamento; the year comes from the run and the name is put through upper(). A variant
// that needs a filter, a tail or another closing step sets it on the returned value.
Variant variant(int empresa, SqlText query, Closing when = Closing::Always) {
    UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tbplanoreceita", "idplanoreceita",
                                {"cdcontareceita", "nmcontareceita", "flrecebelancamento"}),
        .params = {anoSincronizacao(), colText("cdcontareceita"), upper(colText("nmcontareceita")),
                   colText("flrecebelancamento")},
        .codeColumn = "cdcontareceita",
        .nameColumn = "nmcontareceita",
        .after = [when](RunContext& ctx) {
            // The choice is captured by value, because this callback runs long after variant() has
            // returned. With WhenRowsRead and no rows read, the client's flags and relations stay
            // as they are, and the step still reports success.
            if (when == Closing::Always || ctx.stats.read > 0)
                updateFlagsAndRelate(ctx);
            return true;
        }};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    // Plan type 1 is the revenue plan; codes right-padded with zeros to 19 digits.
    Variant v = variant(
        2,
        [](const RunSettings& s) {
            // The padding has to match the one in the IPM budget query, which looks the accounts
            // up by this code. Only plnanalitica 0 marks an account without postings; any other
            // value, NULL included, falls to the ELSE and gives S.
            return "select   loaano as cdanoexercicio,   rpad(cast(plncodigo as varchar), 19, "
                   "'0') as cdcontareceita,   plndescricao as nmcontareceita,   case "
                   "plnanalitica     when 0 then 'N'     else 'S'   end as flrecebelancamento "
                   "from   wpl.tbplano where   loaano = " +
                   s.ano + " and   plntipoplano = 1 ";
        },
        Closing::WhenRowsRead);
    // The ordering is kept out of the query text, so that a further condition can still be joined
    // to its WHERE, which has to stand before the order by.
    v.queryTail = fixedText("\r\norder by   plncodigo asc");
    // The source expression repeats the padding of the select list, so that both sides speak of
    // the same 19-digit code. NUMERIC(19,0) holds every such code, whereas a signed 64-bit integer
    // ends at 9223372036854775807, below many accounts beginning with 9.
    v.preFilter =
        PreFilter{presentAccounts,
                  "CAST(RPAD(CAST(plncodigo as VARCHAR), 19, '0') AS NUMERIC(19,0))", "0", "\r\n"};
    return v;
}

// Betha Sapo: the old ordinance before 2010 (15-character rubrics of revenue and deduction);
// from 2010 the ordinance of the year, where Paraná writes deductions 49... as 91....
std::string sapoQuery(const RunSettings& s) {
    const std::string& a = s.ano;
    // The year is compared as a number, and std::stoi throws if the text does not begin with one.
    // In this branch several ordinances are read together, so the grouping is what keeps a rubric
    // repeated in them with equal name and type from appearing twice. The 15 characters asked for
    // plus four zeros make the 19 digits.
    if (std::stoi(a) < 2010) {
        return "select   " + a +
               " as cdanoexercicio,   i_rubricas||'0000' as cdcontareceita,   descricao as "
               "nmcontareceita,   CASE tipo_rubrica     WHEN 'S' THEN 'N'     ELSE 'S'   END AS "
               "flrecebelancamento from   sapo.rubricas WHERE   portaria_rubr < 2010 AND   (     "
               "i_rubricas LIKE('4%') OR     i_rubricas LIKE('9%')   ) AND   length(i_rubricas) = "
               "15 GROUP BY   i_rubricas,   descricao,   tipo_rubrica ORDER BY   1 ASC";
    }
    // Outside Paraná the rubrics are taken as they are, and the ordinance must equal the year.
    // Type S gives the flag N and all other types S, so the letter changes its meaning between
    // source and target.
    if (s.estado != "PR") {
        return "select   " + a +
               " as cdanoexercicio,   i_rubricas||'0000' AS cdcontareceita,   descricao AS "
               "nmcontareceita,   CASE tipo_rubrica     WHEN 'S' THEN 'N'     ELSE 'S'   END AS "
               "flrecebelancamento from   sapo.rubricas where   portaria_rubr = " +
               a + " GROUP BY   i_rubricas,   descricao,   tipo_rubrica order by   i_rubricas";
    }
    // Rubric 491112000000000 becomes 9111120000000000000, as in the Paraná budget query; changing
    // one without the other would leave deduction amounts without an account. The rows are ordered
    // by the stored rubric, so the rewritten accounts still come among those beginning with 4.
    return "select    " + a +
           " as cdanoexercicio,   CASE     WHEN substring(i_rubricas, 1, 2) = '49' THEN "
           "'91'||substring(i_rubricas, 3, 50)||'0000'     ELSE i_rubricas||'0000'   END AS "
           "cdcontareceita,   descricao AS nmcontareceita,    CASE tipo_rubrica      WHEN 'S' "
           "THEN 'N'      ELSE 'S'    END AS flrecebelancamento  from    sapo.rubricas  "
           "where    portaria_rubr = " +
           a + " GROUP BY    i_rubricas,    descricao,    tipo_rubrica  order by    i_rubricas ";
}

Variant betha() {
    return variant(3, sapoQuery);
}

Variant pronim() {
    // Each revenue nature gives an account 4... and its deduction twin 9...; no year filter.
    Variant v = variant(4, [](const RunSettings&) {
        return "select   '4'+REPLACE(pr.cdNaturezaReceita, '.', '')+'0000' as cdcontareceita,   "
               "pr.dsNaturezaReceita as nmcontareceita,   case     when pr.idTipo = 1 then 'N' \t"
               "else 'S'   end as flrecebelancamento from   DATAVIEW_NATUREZA_RECEITA pr where   "
               "pr.cdNaturezaReceita not like('9%')  union  select   "
               "'9'+REPLACE(pr.cdNaturezaReceita, '.', '')+'0000' as cdcontareceita,   "
               "pr.dsNaturezaReceita as nmcontareceita,   case     when pr.idTipo = 1 then 'N' \t"
               "else 'S'   end as flrecebelancamento from   DATAVIEW_NATUREZA_RECEITA pr where   "
               "pr.cdNaturezaReceita not like('9%')  order by   1 ";
    });
    // An earlier item may have left the connection on E_PPA.
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    return variant(5, [](const RunSettings& s) {
        const std::string& a = s.ano;
        // On Oracle the stored code only gets its leading digit. On other databases 1112 01 first
        // becomes 111201, then gets twelve zeros and the lead: 1 + 18 = 19 digits. The budget
        // takes its code from elotechAccount, and the two must agree for its accounts to be found.
        // UNION ALL is enough here, since the halves differ in the first digit.
        if (s.banco == "oracle") {
            return "SELECT    '4'||receita AS cdcontareceita,   descricao AS nmcontareceita,   "
                   "movsn AS flrecebelancamento FROM   siscop.receita re WHERE   re.exercicio = " +
                   a +
                   " GROUP BY   receita,   descricao,   movsn  UNION ALL  SELECT   '9'||receita AS "
                   "cdcontareceita,   descricao AS nmcontareceita,   movsn AS flrecebelancamento "
                   "FROM   siscop.receita re WHERE   re.exercicio = " +
                   a + " GROUP BY   receita,   descricao,   movsn  ORDER BY   1 ";
        }
        // Blanks removed and padded to 19 digits with the leading 4 or 9.
        return "SELECT    '4'||rpad(REPLACE(CAST(receita AS varchar), ' ', ''),18,'0') AS "
               "cdcontareceita,   descricao AS nmcontareceita,   movsn AS flrecebelancamento "
               "FROM   siscop.receita re WHERE   re.exercicio = " +
               a +
               " GROUP BY   receita,   descricao,   movsn  UNION ALL  SELECT   "
               "'9'||rpad(REPLACE(CAST(receita AS varchar), ' ', ''),18,'0') AS cdcontareceita,  "
               " descricao AS nmcontareceita,   movsn AS flrecebelancamento FROM   siscop.receita "
               "re WHERE   re.exercicio = " +
               a + " GROUP BY   receita,   descricao,   movsn  ORDER BY   1 ";
    });
}

// e-Pública: natures in force on the year's first day; 14 digits get four trailing zeros and
// 12 digits six. Every account is written with "N": the flag is set afterwards from the
// accounts with budget or execution in the year.
Variant publica() {
    Variant v = variant(6, [](const RunSettings& s) {
        // The end date is compared with this day: for 2024, a nature that ended on 2023-12-31 is
        // left out and one that ends on 2024-03-31 stays, as does one without an end. The test
        // works on the code, so one row in force brings in every row of the same code.
        const std::string day = QuotedStr(s.ano + "-01-01");
        // The union is wrapped as rr so that the finished 19-digit code can be filtered and
        // ordered by name, and WHERE 1 = 1 leaves a place to which conditions can be joined.
        // Deduction twins carry (R) before the name.
        return "SELECT   cdcontareceita,   nmcontareceita,   flrecebelancamento FROM (   SELECT    "
               " "
               "CASE       WHEN LENGTH(rc.cd_natureza_receita) = 14 THEN "
               "CONCAT('4',rc.cd_natureza_receita,'0000')       WHEN "
               "LENGTH(rc.cd_natureza_receita) "
               "= 12 THEN CONCAT('4',rc.cd_natureza_receita,'000000')     END AS "
               "cdcontareceita,     rc.ds_natureza_receita AS nmcontareceita,     'N' AS "
               "flrecebelancamento   FROM     receita_natureza rc   WHERE     "
               "rc.cd_natureza_receita IN (       SELECT   \t\t  cd_natureza_receita   \t\tFROM   "
               "\t\t  "
               "receita_natureza rd   \t\tWHERE        (          dt_fim IS NULL OR          "
               "dt_fim "
               ">= " +
               day +
               "        )     )      UNION      SELECT     CASE       WHEN "
               "LENGTH(rc.cd_natureza_receita) = 14 THEN "
               "CONCAT('9',rc.cd_natureza_receita,'0000')       WHEN "
               "LENGTH(rc.cd_natureza_receita) "
               "= 12 THEN CONCAT('9',rc.cd_natureza_receita,'000000')     END AS "
               "cdcontareceita,     CONCAT('(R) ',rc.ds_natureza_receita) AS nmcontareceita,     "
               "'N' AS flrecebelancamento   FROM     receita_natureza rc   WHERE     "
               "rc.cd_natureza_receita IN (       SELECT   \t\t  cd_natureza_receita   \t\tFROM   "
               "\t\t  "
               "receita_natureza rd   \t\tWHERE        (          dt_fim IS NULL OR          "
               "dt_fim "
               ">= " +
               day + "        )     ) ) AS rr WHERE   1 = 1 ";
    });
    v.queryTail = fixedText("\r\nORDER BY 1 ASC ");
    v.preFilter = PreFilter{presentAccounts, "rr.cdcontareceita", "0", "\r\n"};
    // Replaces the closing step that variant() installed, so fnupdateflagplano is not called for
    // this source. Without rows nothing is touched and the item still succeeds.
    v.after = [](RunContext& ctx) {
        if (ctx.stats.read == 0)
            return true;
        const std::string& a = ctx.settings.ano;
        // Must come after the insert, which has written N for every account, and it precedes the
        // relations just as the flags do in updateFlagsAndRelate.
        setPostingFlagsFromView(ctx);
        openOnClient(ctx, "SELECT * FROM shcontabil.fnloadrelacionamentoautomaticoentidade(" + a +
                              ", 'R');");
        return true;
    };
    return v;
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        const std::string& a = s.ano;
        // Every source account is written twice under the same name and flag, as 4... and as 9...,
        // whether or not it has a deduction. The budget finds its operation type 5 amounts through
        // the second half.
        return "SELECT   '4'||CODCONTARECEITA AS cdcontareceita,   NOME AS nmcontareceita,   "
               "CASE     WHEN EHANALITICA = '0' THEN 'N'     ELSE 'S'   END AS flrecebelancamento "
               "FROM   SCP55_CONTARECEITA WHERE   EXERCICIO = " +
               a +
               "    UNION ALL   SELECT   '9'||CODCONTARECEITA AS cdcontareceita,   NOME AS "
               "nmcontareceita,   CASE     WHEN EHANALITICA = '0' THEN 'N'     ELSE 'S'   END AS "
               "flrecebelancamento FROM   SCP55_CONTARECEITA WHERE   EXERCICIO = " +
               a + "  ORDER BY 1 ";
    });
}

}  // namespace

const Unit& UniPlaReceit() {
    // Built once, on the first call, and shared by all callers for the rest of the run. The
    // settings are not read here but inside the callbacks, so the year, state and database type
    // are those of the run in hand.
    static const Unit unit{"UniPlaReceit",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
