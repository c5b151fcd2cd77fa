/*
 * Builds the SQL text, parameters and captions that identify an expense appropriation by its year
 * and nine classification codes. One ordered list of code names ties the parts together: the
 * parameters are bound from it, the client lookup numbers its placeholders by it, and the source
 * queries return columns under the same names. A row read from a source can thus be bound by name
 * and matched to a stored appropriation. Two functions run a statement on the client database, one
 * to refresh a view and one to read a setting; the others only produce text or expressions for
 * their callers.
 */
#include "entities/expense/AppropriationQueries.h"

#include "run/entity/EntityEngine.h"
#include "run/entity/Expr.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities {

// A materialized view keeps the rows of its last refresh, so changes to the tables beneath it stay
// invisible to its readers until this has run. Call it after the writes and before any step that
// reads the view.
void refreshExpenseView(run::RunContext& ctx) {
    run::execOnClient(ctx, "REFRESH MATERIALIZED VIEW shcontabil.vworcamentoexecucaodespesa;");
}

using namespace orvane::run;

// Yields ten expressions: the year as $1, then the nine codes as $2 to $10 in list order.
// kAppropriationByCodes relies on exactly these positions, so a statement that embeds it must put
// its own values from $11 on.
std::vector<Expr> appropriationParams() {
    std::vector<Expr> params{anoSincronizacao()};
    for (const std::string& code : appropriationCodes())
        params.push_back(ValorOuNull(colText(code)));
    return params;
}

// IS NOT DISTINCT FROM counts two nulls as equal, where a plain = would match nothing, so an
// appropriation lacking one of the codes can still be found. As a scalar subquery it gives NULL
// when no appropriation matches, and the statement fails if more than one does.
const char* const kAppropriationByCodes =
    "(SELECT iddespesa FROM shcontabil.vwdespesa WHERE cdanoexercicio = $1 AND cdunidadegestora "
    "IS NOT DISTINCT FROM $2 AND cdorgao IS NOT DISTINCT FROM $3 AND cdunidade IS NOT DISTINCT "
    "FROM $4 AND cdfuncao IS NOT DISTINCT FROM $5 AND cdsubfuncao IS NOT DISTINCT FROM $6 AND "
    "cdprograma IS NOT DISTINCT FROM $7 AND cdprojetoatividade IS NOT DISTINCT FROM $8 AND "
    "cdcontadespesa IS NOT DISTINCT FROM $9 AND cdvinculorecurso IS NOT DISTINCT FROM $10)";

// Clears the settings' month and every later one, with no upper bound: for month 5, months 1 to 4
// stay and 5 onward go. The year is reached through the appropriation ids in tbdespesa, so rows of
// other years are untouched.
std::string monthWindowDelete(const std::string& table, const std::string& alias,
                              const std::string& monthColumn, const RunSettings& s) {
    return "DELETE FROM   " + table + " " + alias + " WHERE   " + alias + "." + monthColumn +
           " >= " + s.mes + " AND   " + alias +
           ".iddespesa in (     SELECT       de.iddespesa     FROM       "
           "shcontabil.tbdespesa de     WHERE       de.cdanoexercicio = " +
           s.ano + "   )";
}

// Gives the first seven of the nine codes and ends in a comma, so the caller must go on with the
// account and the link. The last three characters of the unit code are the unit and the rest the
// body: 02001 gives body 02 and unit 001.
const char* const kPublicaAppropriationCodes =
    "ug.cd_unidade_gestora AS cdunidadegestora,   SUBSTRING( un.cd_unidade_orcamentaria, 1, "
    "LENGTH( un.cd_unidade_orcamentaria )- 3 ) AS cdorgao,   SUBSTRING( "
    "un.cd_unidade_orcamentaria, LENGTH( un.cd_unidade_orcamentaria )- 2, 3 ) AS cdunidade,   "
    "fu.cd_funcao AS cdfuncao,   sf.cd_subfuncao AS cdsubfuncao,   pg.cd_programa AS "
    "cdprograma,   concat(ac.tp_tipo,ac.cd_acao) AS cdprojetoatividade,   ";

// Expects the despesa table under the alias de. The order matters, since ex is joined through lo.
// The aliases dc and gr feed the account code, while ug, which kPublicaAppropriationCodes also
// uses, has to be joined by the caller.
const char* const kPublicaClassificationJoins =
    "LEFT JOIN   loa lo ON   lo.id_loa = de.loa_id_loa LEFT JOIN   exercicio ex ON   "
    "ex.id_exercicio = lo.exercicio_id_exercicio LEFT JOIN   unidade_orcamentaria un ON   "
    "un.id_unidade_orcamentaria = de.unidade_orcamentaria_id LEFT JOIN   funcao fu ON   "
    "fu.id_funcao = de.funcao_id_funcao LEFT JOIN   subfuncao sf ON   sf.id_subfuncao = "
    "de.subfuncao_id_subfuncao LEFT JOIN   programa pg ON   pg.id_programa = "
    "de.programa_id_programa LEFT JOIN   acao ac ON   ac.id_acao = de.acao_id_acao LEFT JOIN   "
    "despesa_categoria_economica dc ON   dc.id_categoria_economica = de.categoria_economica_id "
    "LEFT JOIN   despesa_grupo gr ON   gr.id_grupo = de.grupo_id_grupo ";

// The order is a contract: it sets the placeholders $2 to $10, and the caption skips the first
// entry by position. Moving or adding a code means changing kAppropriationByCodes as well.
const std::vector<std::string>& appropriationCodes() {
    static const std::vector<std::string> codes = {
        "cdunidadegestora",   "cdorgao",        "cdunidade",
        "cdfuncao",           "cdsubfuncao",    "cdprograma",
        "cdprojetoatividade", "cdcontadespesa", "cdvinculorecurso"};
    return codes;
}

std::string appropriationCaption(const SourceRow& row) {
    std::string caption;
    const std::vector<std::string>& codes = appropriationCodes();
    for (std::size_t i = 1; i < codes.size(); ++i)
        caption += (i > 1 ? "." : "") + row[codes[i]];
    return caption;
}

// The source columns must stand in the same order as the columns of the stored keys, because they
// are paired by index. Each line opens with AND, so the text has to follow an existing condition.
// With nothing stored the result is a single space and excludes nothing.
std::string exclusionLines(const run::PresentKeys& present,
                           const std::vector<std::string>& sourceColumns) {
    std::string lines;
    for (std::size_t r = 0; r < present.rowCount(); ++r) {
        lines += " AND NOT(";
        for (std::size_t c = 0; c < sourceColumns.size(); ++c) {
            if (c > 0)
                lines += " AND ";
            lines += sourceColumns[c];
            // A comparison with NULL is never true in SQL, so a stored null needs its own test to
            // exclude its row.
            if (present.isNull(r, c))
                lines += " IS NULL";
            else
                lines += " = " + present.key(r, c);
        }
        lines += ") \r\n";
    }
    return lines + " ";
}

// Without i_proj_ativ, the action is pro_atv followed by the expense number padded to three
// digits: 2 and 15 give 2015. The text ends in a comma, so another column must follow.
std::string sapoActionColumn() {
    return "CASE WHEN     ds.i_proj_ativ IS NULL THEN ds.pro_atv||replicate('0', (1 - "
           "char_length(ds.pro_atv)))||replicate('0', (3 - char_length(ds.numero_despesa))) || "
           "ds.numero_despesa     ELSE ds.i_proj_ativ   END AS cdprojetoatividade, ";
}

// Group 1, especificação 5, resource 30 and detail 0 give 1, 05, 0030 and 00, that is 105003000.
// Keep the padding in step with sapoPart in UniVinRecurs.cpp, which composes the link codes that
// appropriations are matched against.
std::string sapoLinkColumn() {
    return "\t vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN 1 THEN "
           "CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE CAST(vr.i_especificacao_tce AS "
           "VARCHAR) END||replicate('0', (4 - "
           "char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
           "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec AS "
           "cdvinculorecurso";
}

// Supplies the aliases ds, vr and dr that the two column texts above use. The left joins keep an
// appropriation that has no resource or detail, and the caller adds the WHERE with the year.
std::string sapoAppropriationJoins() {
    return "FROM   sapo.despesas ds LEFT JOIN   sapo.relac_especif_recursos vr ON   vr.ano_exerc = "
           "ds.ano_exerc AND   vr.i_entidades = ds.i_entidades AND   vr.i_recursos = "
           "ds.i_recursos  LEFT JOIN \t  sapo.detalhe_especif_rec dr \tON \t  dr.ano_exerc = "
           "ds.ano_exerc AND \t  dr.i_entidades = ds.i_entidades AND \t  "
           "dr.i_detalhe_especif_rec = ds.i_detalhe_especif_rec ";
}

namespace {

// The codes cut from a programmatic code (body 2, unit 3, function 2, sub-function 3, program
// 4, action 4, nature 10 characters) in the source's dialect.
std::string cut(bool oracle, const std::string& column, int from, int length) {
    const std::string f = std::to_string(from);
    const std::string l = std::to_string(length);
    return oracle ? "SUBSTR(" + column + "," + f + "," + l + ")"
                  : "SUBSTRING(" + column + " FROM " + f + " FOR " + l + ")";
}

// The code is cut at 1, 3, 6, 8, 11, 15 and 19, each start being the previous one plus its width.
// Oracle reads numbers in GROUP BY as constants rather than column positions, so there the
// grouping names the columns.
std::string elotechPart(bool oracle, const std::string& alias, const std::string& table,
                        const std::string& codeColumn, const std::string& where, bool decree) {
    const std::string c = alias + "." + codeColumn;
    // Both forms reach 19 characters for a full nature: 3, ten characters and eight zeros. For
    // decrees rpad also fills up a shorter nature, so eight characters still end at 19.
    const std::string account = decree ? "rpad('3'||substr(" + c + ",19,10)||'0000', 19, '0')"
                                       : "'3'||" + cut(oracle, c, 19, 10) + "||'00000000'";
    return "SELECT   " + alias + ".entidade AS cdunidadegestora,   " + cut(oracle, c, 1, 2) +
           " AS cdorgao,   " + cut(oracle, c, 3, 3) + " AS cdunidade,   " + cut(oracle, c, 6, 2) +
           " AS cdfuncao,   " + cut(oracle, c, 8, 3) + " AS cdsubfuncao,   " +
           cut(oracle, c, 11, 4) + " AS cdprograma,   " + cut(oracle, c, 15, 4) +
           " AS cdprojetoatividade,   " + account + " AS cdcontadespesa,   " + alias +
           ".fonterecurso AS cdvinculorecurso FROM   " + table + " " + alias + " WHERE   " + where +
           " GROUP BY   " +
           (oracle ? alias + ".entidade,   " + c + ",   " + alias + ".fonterecurso "
                   : std::string("1,2,3,4,5,6,7,8,9 "));
}

}  // namespace

// Merges the year's appropriations from three tables, as one may occur in several of them. UNION
// ALL keeps repeats between the parts, so on Oracle it is the outer GROUP BY that leaves one row
// for each set of nine codes.
std::string elotechAppropriations(const RunSettings& s) {
    const bool oracle = s.banco == "oracle";
    const std::string& a = s.ano;
    const std::string join = oracle ? " UNION ALL " : " UNION ";
    return "SELECT   cdunidadegestora,   cdorgao,   cdunidade,   cdfuncao,   cdsubfuncao,   "
           "cdprograma,   cdprojetoatividade,   cdcontadespesa,   cdvinculorecurso FROM (" +
           elotechPart(oracle, "de", "siscop.despesa_natureza", "programatica",
                       "de.exercicio = " + a + " AND   de.movsn = 'S'", false) +
           join +
           elotechPart(oracle, "od", "siscop.orcdespesa", "programatica",
                       "od.exercicio = " + a + " AND   od.movsn = 'S' AND   od.valor <> 0", false) +
           join +
           elotechPart(oracle, "id", "siscop.itemdecreto", "despesa", "id.exercicio = " + a, true) +
           // Oracle takes no AS before a table alias.
           (oracle ? ") de " : ") AS de     ") +
           "GROUP BY   cdunidadegestora,   cdorgao,   cdunidade,   cdfuncao,   cdsubfuncao,   "
           "cdprograma,   cdprojetoatividade,   cdcontadespesa,   cdvinculorecurso ORDER BY   "
           "1,2,3,4,5,6,7,8,9";
}

// When no value is read the answer is an empty string, which publicaAppropriations handles like
// any level other than E.
std::string budgetLevel(RunContext& ctx) {
    return readClientValue(ctx,
                           "SELECT flnivelorcamento FROM shglobal.tbconfiguracao WHERE "
                           "cdanoexercicio = " +
                               ctx.settings.ano + " ")
        .value_or("");
}

std::string publicaAppropriations(const std::string& year, const std::string& level,
                                  bool withValue) {
    const bool element = level == "E";
    // Both forms give 19 digits when category and group have one digit and the modality two.
    // Category 3, group 1, modality 90 and element 4 give 3319004 plus twelve zeros; without the
    // element, 33190 plus fourteen.
    const std::string account =
        element ? "concat('3',dc.cd_categoria_economica,gr.cd_grupo,dm.cd_modalidade_aplicacao,"
                  "lpad(el.cd_elemento, 2, '0'),'000000000000')"
                : "concat('3',dc.cd_categoria_economica,gr.cd_grupo,dm.cd_modalidade_aplicacao,"
                  "'00000000000000')";
    // The element table is joined only when the account uses it. The managing unit is joined
    // through un, so it must come after the classification joins. With values, the IS NOT NULL
    // test drops appropriations that the left join to despesa_valor found no value for.
    return std::string("SELECT   ") + kPublicaAppropriationCodes + account +
           " as cdcontadespesa,   fr.cd_fonte_recurso as cdvinculorecurso" +
           (withValue ? ",   dv.vl_despesa AS vlprevisto" : "") + " FROM   despesa de " +
           kPublicaClassificationJoins +
           "LEFT JOIN   despesa_modalidade_aplicacao dm ON   "
           "dm.id_modalidade_aplicacao = de.modalidade_aplicacao_id " +
           (element ? "LEFT JOIN   despesa_elemento el ON   el.id_elemento = "
                      "de.elemento_id_elemento "
                    : "") +
           "LEFT JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = "
           "de.fonte_recurso_id_fonte_recurso " +
           (withValue ? "LEFT JOIN   despesa_valor dv ON   dv.despesa_id_despesa = de.id_despesa "
                      : "") +
           "LEFT JOIN   unidade_gestora ug ON   ug.id_unidade_gestora = un.id_unidadegestora "
           "WHERE   ex.nr_ano = " +
           year +
           (withValue ? " AND   dv.vl_despesa IS NOT NULL ORDER BY   1,2,3,4,5,6,7,8 "
                      : " ORDER BY   1,2,3,4,5,6,7,8,9 ");
}

// Grouping by the nine codes gives one row for each set, and with values the authorized amounts
// are added up: 100 and 50 under the same codes give 150. The positions in GROUP BY count on the
// codes being the first nine columns. All joins are inner, so an appropriation without a funding
// source or one of its classifications does not appear.
std::string equiplanoAppropriations(const std::string& year, bool withValue) {
    return "SELECT   DE.CODENTIDADE AS CDUNIDADEGESTORA,   OG.CODORGAO AS CDORGAO,   "
           "UN.CODUNIDADE AS CDUNIDADE,   FU.CODFUNCAO AS CDFUNCAO,   SF.CODSUBFUNCAO AS "
           "CDSUBFUNCAO,   PR.CODPROGRAMA AS CDPROGRAMA,   PA.TIPO||LPAD(PA.ORDEM,3,'0') AS "
           "CDPROJETOATIVIDADE,   '3'||CODNATUREZADESPESA||'00000000' AS CDCONTADESPESA,   "
           "FR.CODFONTERECURSO AS CDVINCULORECURSO" +
           std::string(withValue ? ",   SUM(CF.VALORAUTORIZADO) AS VLPREVISTO " : "") +
           " FROM   SCP55_CONTADESPESA DE INNER JOIN   SCP55_UNIDADE UN ON   UN.IDUNIDADE = "
           "DE.IDUNIDADE INNER JOIN    SCP55_ORGAO OG ON    OG.IDORGAO = UN.IDORGAO INNER JOIN   "
           "FUNCAO FU ON   FU.CODFUNCAO = DE.CODFUNCAO AND   FU.EXERCICIO = DE.EXERCICIO INNER "
           "JOIN   SUBFUNCAO SF ON   SF.CODSUBFUNCAO = DE.CODSUBFUNCAO AND   SF.EXERCICIO = "
           "DE.EXERCICIO INNER JOIN   SCP55_PPAPROGRAMA PR ON   PR.IDPPAPROGRAMA = "
           "DE.IDPPAPROGRAMA  INNER JOIN   SCP55_PROJETOATIVIDADE PA ON   PA.IDPROJETOATIVIDADE "
           "= DE.IDPROJETOATIVIDADE INNER JOIN   SCP55_NATUREZADESPESA PD ON   "
           "PD.IDNATUREZADESPESA = DE.IDNATUREZADESPESA INNER JOIN   SCP55_CONTADESPESAFONTE CF "
           "ON   CF.IDCONTADESPESA = DE.IDCONTADESPESA AND   CF.CODENTIDADE = DE.CODENTIDADE "
           "AND   CF.EXERCICIO = DE.EXERCICIO  INNER JOIN   SCP55_FONTERECURSO FR ON   "
           "FR.IDFONTERECURSO = CF.IDFONTERECURSO AND   FR.CODENTIDADE = CF.CODENTIDADE WHERE   "
           "DE.EXERCICIO = " +
           year + " GROUP BY   1,2,3,4,5,6,7,8,9 ORDER BY   1,2,3,4,5,6,7,8,9 ";
}

}  // namespace orvane::entities
