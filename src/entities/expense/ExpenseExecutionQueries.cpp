/*
 * Supplies the SQL fragments from which expense execution queries for Betha, Elotech, e-Pública
 * and Equiplano sources are put together. Nothing here runs a query: the functions turn settings
 * and column names or aliases into text, and the two join constants rely on aliases that the
 * surrounding statement must define. For Elotech, one table of cuts drives both the selected
 * columns and the grouping, so the two stay in step.
 */
#include "entities/expense/ExpenseExecutionQueries.h"

namespace orvane::entities::expense {

bool bethaSixElementClient(const std::string& clientCode) {
    // The match is on the exact text, so "075" would not count as "75".
    for (const char* c : {"75", "195", "199", "192", "201", "222", "238"})
        if (clientCode == c)
            return true;
    return false;
}

std::string bethaAnalyticAccount(const run::RunSettings& s, const std::string& elements,
                                 const std::string& complement) {
    // The head is '3', the first six or four characters of `elements`, then the complement, padded
    // with zeros on the right to 19. With "3390" and "30" it is "3339030", and 12 zeros follow.
    // The result ends in a comma, so another column must come after it.
    const std::string head = "'3'||substr(" + elements + ",1," +
                             (bethaSixElementClient(s.codigoCliente) ? "6" : "4") + ")||" +
                             complement;
    return " " + head + "||replicate('0',19 - char_length(" + head +
           ")) AS cdcontadespesaanalitica,  ";
}

std::string bethaResourceLink(const std::string& vr, const std::string& dr) {
    // Follows the widths of sapoLinkColumn, but the caller chooses the aliases and adds the column
    // name.
    return vr + ".grupo||CASE char_length(" + vr + ".i_especificacao_tce) WHEN 1 THEN '0'||" + vr +
           ".i_especificacao_tce ELSE " + vr +
           ".i_especificacao_tce END||replicate('0', (4 - char_length(" + vr + ".i_recursos)))||" +
           vr + ".i_recursos||replicate('0', (2 - char_length(" + dr +
           ".i_detalhe_especif_rec)))||" + dr + ".i_detalhe_especif_rec";
}

namespace {

struct Cut {
    const char* name;
    int from;
    int length;
};
// The cuts adjoin without gaps, from position 1 to 18, and their order is the order of the
// generated columns.
const Cut kCuts[] = {{"cdorgao", 1, 2},     {"cdunidade", 3, 3},   {"cdfuncao", 6, 2},
                     {"cdsubfuncao", 8, 3}, {"cdprograma", 11, 4}, {"cdprojetoatividade", 15, 4}};

std::string cut(bool oracle, const std::string& column, const Cut& c) {
    const std::string from = std::to_string(c.from);
    const std::string length = std::to_string(c.length);
    return oracle ? "substr(" + column + "," + from + "," + length + ")"
                  : "substring(" + column + " from " + from + " for " + length + ")";
}

}  // namespace

bool elotechOracle(const run::RunSettings& s) {
    return s.banco == "oracle";
}

std::string elotechProgramCodes(const run::RunSettings& s, const std::string& column) {
    std::string out;
    // The separator goes before each piece but the first, so the list ends without a comma.
    for (const Cut& c : kCuts)
        out += (out.empty() ? "" : ",   ") + cut(elotechOracle(s), column, c) + " as " + c.name;
    return out;
}

std::string elotechProgramGrouping(const std::string& column) {
    std::string out;
    // Passes true, so the text equals the expressions elotechProgramCodes selects for an Oracle
    // source; GROUP BY has to repeat those without their names.
    for (const Cut& c : kCuts)
        out += (out.empty() ? "" : ", ") + cut(true, column, c);
    return out;
}

// Needs the alias `ep` with despesa_id_despesa in the surrounding FROM clause.
const char* const kPublicaAppropriationJoins =
    "LEFT JOIN   despesa de ON   de.id_despesa = ep.despesa_id_despesa LEFT JOIN   loa lo ON   "
    "lo.id_loa = de.loa_id_loa LEFT JOIN   unidade_orcamentaria un ON   "
    "un.id_unidade_orcamentaria = de.unidade_orcamentaria_id LEFT JOIN   funcao fu ON   "
    "fu.id_funcao = de.funcao_id_funcao LEFT JOIN   subfuncao sf ON   sf.id_subfuncao = "
    "de.subfuncao_id_subfuncao LEFT JOIN   programa pg ON   pg.id_programa = "
    "de.programa_id_programa LEFT JOIN   acao ac ON   ac.id_acao = de.acao_id_acao LEFT JOIN   "
    "despesa_categoria_economica dc ON   dc.id_categoria_economica = de.categoria_economica_id "
    "LEFT JOIN   despesa_grupo gr ON   gr.id_grupo = de.grupo_id_grupo LEFT JOIN   "
    "despesa_modalidade_aplicacao dm ON   dm.id_modalidade_aplicacao = "
    "de.modalidade_aplicacao_id LEFT JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = "
    "de.fonte_recurso_id_fonte_recurso LEFT JOIN   unidade_gestora ug ON   "
    "ug.id_unidade_gestora = un.id_unidadegestora ";

// Needs the alias ED. Two natures are joined: EA is the one on ED itself, ES the one of its
// expense account. DF comes first because the account and the resource source are reached through
// it.
const char* const kEquiplanoAppropriationChain =
    "INNER JOIN   SCP55_CONTADESPESAFONTE DF ON   DF.IDCONTADESPESAFONTE = "
    "ED.IDCONTADESPESAFONTE INNER JOIN   SCP55_CONTADESPESA DE ON   DE.IDCONTADESPESA = "
    "DF.IDCONTADESPESA INNER JOIN   SCP55_UNIDADE UN ON   UN.IDUNIDADE = DE.IDUNIDADE INNER "
    "JOIN   SCP55_ORGAO OG ON   OG.IDORGAO = UN.IDORGAO INNER JOIN   FUNCAO FU ON   "
    "FU.CODFUNCAO = DE.CODFUNCAO AND   FU.EXERCICIO = DE.EXERCICIO INNER JOIN   SUBFUNCAO SF ON "
    "  SF.CODSUBFUNCAO = DE.CODSUBFUNCAO AND   SF.EXERCICIO = DE.EXERCICIO INNER JOIN   "
    "SCP55_PPAPROGRAMA PR ON   PR.IDPPAPROGRAMA = DE.IDPPAPROGRAMA INNER JOIN   "
    "SCP55_PROJETOATIVIDADE PA ON   PA.IDPROJETOATIVIDADE = DE.IDPROJETOATIVIDADE INNER JOIN   "
    "SCP55_NATUREZADESPESA EA ON   EA.IDNATUREZADESPESA = ED.IDNATUREZADESPESA INNER JOIN   "
    "SCP55_NATUREZADESPESA ES ON   ES.IDNATUREZADESPESA = DE.IDNATUREZADESPESA INNER JOIN   "
    "SCP55_FONTERECURSO FR ON   FR.IDFONTERECURSO = DF.IDFONTERECURSO ";

}  // namespace orvane::entities::expense
