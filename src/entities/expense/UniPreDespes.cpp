// Initial expense forecast (previsão inicial da despesa) of the year: the amount the budget law
// authorises for each appropriation, found through shcontabil.vwdespesa by its nine codes.
// The year is replaced on every run; the per-appropriation view of budgeted and executed
// expense is refreshed at the end, whatever happened before.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/expense/AppropriationQueries.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// The new id ($12) drawn by the frame after the clearing.
const std::string kInsert =
    "INSERT INTO shcontabil.tbdespesaprevista (iddespesaprevista, iddespesa, vlprevisto) VALUES "
    "($12, " +
    std::string(kAppropriationByCodes) + ", $11)";

// Each query handed in here must return the columns that appropriationParams() reads plus one
// named vlprevisto. Other columns, such as the cdanoexercicio some sources select, are not needed
// for the value. A query of nullptr is allowed when the caller sets contextQuery on the result, as
// the e-Pública variant does.
Variant variant(int empresa, SqlText query) {
    std::vector<Expr> params = appropriationParams();
    // Parameters are numbered by position. The insert expects the amount as $11, so
    // appropriationParams() has to fill $1 to $10 and the amount must be pushed last. One more
    // expression in that list would shift the amount onto $12, the number reserved for the drawn
    // id.
    params.push_back(FormataNumeroSql(colText("vlprevisto")));
    UnitParts parts{.caption = "Sincronizando Previsão da Despesa...",
                    .errorPrefix = "Erro ao sincronizar as Previsões da Despesa. ",
                    .statement = kInsert,
                    .params = std::move(params),
                    .rowCaption =
                        [](const SourceRow& row) {
                            // The amount is shown as the source returned it, not in the form
                            // FormataNumeroSql gives the bound parameter.
                            return appropriationCaption(row) + " - R$ " + row["vlprevisto"];
                        },
                    .after =
                        [](RunContext& ctx) {
                            // A materialized view keeps its old contents until it is refreshed, so
                            // without this step the view would still show the forecasts deleted
                            // and replaced by this run.
                            execOnClient(
                                ctx,
                                "REFRESH MATERIALIZED VIEW shcontabil.vworcamentoexecucaodespesa;");
                            return true;
                        }};
    Variant v = parts.variant(empresa, std::move(query));
    // A failed clearing fails the item, but the rows are still loaded and the view refreshed.
    v.clearing = Clearing{"Erro ao limpar a Previsão da Despesa. ",
                          {[](const RunSettings& s) {
                              // The forecast insert names no year column, so the year's rows are
                              // reached through the appropriations in tbdespesa. A run for 2024
                              // therefore leaves the 2023 forecasts in place.
                              return "DELETE FROM shcontabil.tbdespesaprevista WHERE iddespesa "
                                     "IN (   SELECT     iddespesa   FROM     shcontabil.tbdespesa "
                                     "  WHERE     cdanoexercicio = " +
                                     s.ano + " )";
                          }},
                          true};
    // The table and id column named here must be those of kInsert, because the number drawn from
    // them is what $12 binds.
    v.drawnIds = DrawnIds{"shcontabil.tbdespesaprevista", "iddespesaprevista"};
    return v;
}

// The account comes from padding plncodigo on the right: 33390300000 gains eight zeros and becomes
// 3339030000000000000, the 19-digit form stored by the IPM chart of accounts.
Variant ipm() {
    // The appropriation's value, once per resource link; appropriations of value 0 left out.
    return variant(2, [](const RunSettings& s) {
        // The link table is joined with LEFT JOIN, so an appropriation without a link still gives
        // a row, with cdvinculorecurso NULL. Both year columns of the link must equal the
        // appropriation's year.
        return "select   dt.loaano as cdanoexercicio,   dt.clicodigo as cdunidadegestora,   "
               "dt.orgcodigo as cdorgao,   dt.undcodigo as cdunidade,   dt.tfccodigo as "
               "cdfuncao,   dt.tsfcodigo as cdsubfuncao,   dt.pgrcodigo as cdprograma,   "
               "dt.acocodigo as cdprojetoatividade,   rpad(cast(dt.plncodigo as varchar), 19, "
               "'0') as cdcontadespesa,   vd.vincodigo as cdvinculorecurso,   dt.dotvalor as "
               "vlprevisto from   wpl.tbdotacao dt LEFT JOIN   wpl.tbvinculodotacao vd ON   "
               "vd.loaanodotacao = dt.loaano AND   vd.dotcodigo = dt.dotcodigo AND   "
               "vd.loaanovinculo = dt.loaano where   dt.loaano = " +
               s.ano + " and   dt.dotvalor <> 0 order by   3,4,5,6,7,8,9,10";
    });
}

Variant betha() {
    // Summed per appropriation; always the account form 3, element, 0000.
    return variant(3, [](const RunSettings& s) {
        // Two codes are assembled from pieces. Without i_proj_ativ, the project is pro_atv
        // followed by numero_despesa padded to three digits: 2 and 15 give 2015. The resource link
        // is the group, the specification in two digits, the resource in four and the detail in
        // two: 1, 5, 12 and 3 give 105001203. Every column used in these pieces is also in the
        // GROUP BY, so one added to an expression has to be added there too.
        return "SELECT    " + s.ano +
               " as cdanoexercicio,    ds.i_entidades AS cdunidadegestora,    ds.i_orgaos AS "
               "cdorgao,    ds.i_unidades AS cdunidade,    ds.i_funcoes AS cdfuncao,    ds.i_subs "
               "AS cdsubfuncao,    ds.i_programas AS cdprograma,    CASE WHEN      ds.i_proj_ativ "
               "IS NULL THEN ds.pro_atv||replicate('0', (1 - "
               "char_length(ds.pro_atv)))||replicate('0', (3 - char_length(ds.numero_despesa))) "
               "|| ds.numero_despesa      ELSE ds.i_proj_ativ    END AS cdprojetoatividade,    "
               "'3'||ds.i_elementos||'0000' AS cdcontadespesa,  \t "
               "vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN 1 THEN "
               "CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE   "
               "CAST(vr.i_especificacao_tce AS VARCHAR) END||replicate('0', (4 - "
               "char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
               "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec AS "
               "cdvinculorecurso,    sum(ds.valor) AS vlprevisto  FROM    sapo.despesas ds  "
               "LEFT JOIN    sapo.relac_especif_recursos vr  ON    vr.ano_exerc = ds.ano_exerc "
               "AND    vr.i_entidades = ds.i_entidades AND    vr.i_recursos = ds.i_recursos   "
               "LEFT JOIN  \t  sapo.detalhe_especif_rec dr  \tON  \t  dr.ano_exerc = "
               "ds.ano_exerc AND  \t  dr.i_entidades = ds.i_entidades AND  \t  "
               "dr.i_detalhe_especif_rec = ds.i_detalhe_especif_rec  WHERE    ds.ano_exerc = " +
               s.ano +
               " AND    ds.valor <> 0 GROUP BY   ds.i_entidades,    ds.i_orgaos,    "
               "ds.i_unidades,    ds.i_funcoes,    ds.i_subs,    ds.i_programas,    "
               "ds.i_proj_ativ,    ds.numero_despesa,   ds.pro_atv,   "
               "dr.i_detalhe_especif_rec,   vr.i_recursos,   vr.i_especificacao_tce,   "
               "vr.grupo,   ds.i_elementos    ORDER BY    ds.i_entidades,    ds.i_orgaos,    "
               "ds.i_unidades,    ds.i_funcoes,    ds.i_subs,    ds.i_programas,    "
               "ds.i_proj_ativ,    ds.i_elementos  ";
    });
}

Variant pronim() {
    // The budgeted amounts of the balance view summed per appropriation; no year filter.
    Variant v = variant(4, [](const RunSettings&) {
        // The source's cdPrograma fills cdsubfuncao and its cdSubprograma fills cdprograma, the
        // same pairing the Pronim payables use. The project is cdDestino followed by three digits:
        // 2 and 7 give 2007. The account has 19 digits when the nature has twelve without its
        // dots: 1 + 12 + 6.
        return std::string(
            "select   de.cdUnidadeGestora as cdunidadegestora,   de.cdOrgao as cdorgao,   "
            "de.cdUnidade as cdunidade,   de.cdFuncao as cdfuncao,   de.cdPrograma as "
            "cdsubfuncao,   de.cdSubprograma as cdprograma,   "
            "convert(VARCHAR,de.cdDestino)+right(replicate('0',3) + "
            "convert(VARCHAR,de.cdProjetoAtividade),3) as cdprojetoatividade,   "
            "'3'+REPLACE(de.cdNaturezaDespesa,'.','')+'000000' as cdcontadespesa,   "
            "de.cdFonteRecurso as cdvinculorecurso,   sum(vd.vlOrcado) as vlprevisto from   "
            "QUERYSALDODESPESA vd left join   DATAVIEW_DESPESA de on   de.cdDespesa = "
            "vd.cdDespesa where   vd.vlOrcado <> 0 group by   de.cdUnidadeGestora,   "
            "de.cdOrgao,   de.cdUnidade,   de.cdFuncao,   de.cdPrograma,   de.cdSubprograma,   "
            "de.cdDestino,   de.cdProjetoAtividade,   de.cdNaturezaDespesa,   "
            "de.cdFonteRecurso ");
    });
    // The chart of accounts sets this for the same source, because an earlier item may have left
    // the connection on another database.
    v.switchDatabase = "";
    return v;
}

// Elotech: the newest budget version of each entity and year, movement lines with a value.
std::string elotechForecast(const RunSettings& s) {
    // The database kind changes two things below: how a substring is written and how the rows are
    // grouped. Oracle takes a number in GROUP BY for a constant and not for a column position, so
    // the grouped columns are named there.
    const bool oracle = s.banco == "oracle";
    // Positions count from 1 in both dialects, so cut(3, 3) takes the third to the fifth
    // character.
    auto cut = [oracle](int from, int length) {
        const std::string f = std::to_string(from);
        const std::string l = std::to_string(length);
        return oracle ? "substr(programatica," + f + "," + l + ")"
                      : "substring(programatica from " + f + " for " + l + ")";
    };
    // The programatica is read as 28 characters in pieces of 2, 3, 2, 3, 4, 4 and 10. From
    // 0100204122000120013390300000 come 01, 002, 04, 122, 0001, 2001 and 3390300000, and the last
    // becomes account 3339030000000000000. The newest version is looked up for the entity of each
    // line, so one entity may be read at version 3 and another at version 1. That lookup ignores
    // movsn and the value.
    return "select   entidade as cdunidadegestora,   " + cut(1, 2) + " as cdorgao,   " + cut(3, 3) +
           " as cdunidade,   " + cut(6, 2) + " as cdfuncao,   " + cut(8, 3) +
           " as cdsubfuncao,   " + cut(11, 4) + " as cdprograma,   " + cut(15, 4) +
           " as cdprojetoatividade,   '3'||" + cut(19, 10) +
           "||'00000000' as cdcontadespesa,   fonterecurso as cdvinculorecurso,   sum(valor) as "
           "vlprevisto from   siscop.orcdespesa od where   od.exercicio = " +
           s.ano +
           " and   od.movsn = 'S' AND   od.valor <> 0 AND   od.versao = (SELECT max(versao) FROM "
           "siscop.orcdespesa dd WHERE dd.entidade = od.entidade AND dd.exercicio = "
           "od.exercicio) group by " +
           (oracle ? "  entidade,   programatica,   fonterecurso " : "  1,2,3,4,5,6,7,8,9 ") +
           "ORDER BY   1,2,3,4,5,6,7,8,9";
}

Variant elotech() {
    return variant(5, elotechForecast);
}

Variant publica() {
    // Each value row of an appropriation is one forecast row.
    Variant v = variant(6, nullptr);
    // The query depends on budgetLevel(), which takes the whole run context, while an ordinary
    // query function receives the settings alone. That is why the plain query stays nullptr and
    // this hook is used.
    v.contextQuery = [](RunContext& ctx) {
        return publicaAppropriations(ctx.settings.ano, budgetLevel(ctx), true);
    };
    return v;
}

// The appropriation query is shared code; what this unit needs from it is the vlprevisto column
// beside the codes.
Variant equiplano() {
    // The authorised amount of the account's sources, summed per appropriation.
    return variant(8, [](const RunSettings& s) { return equiplanoAppropriations(s.ano, true); });
}

}  // namespace

const Unit& UniPreDespes() {
    // Built once, on the first call, and returned by reference from then on. The delay matters
    // because the variants copy kInsert, a namespace-level string that must already be
    // initialised.
    static const Unit unit{"UniPreDespes",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
