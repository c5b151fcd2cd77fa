// Projects and activities (projetos/atividades: the budget actions) of the synchronization
// year. Insert-only: the client database's key (year, code) decides what is new, so where a
// source offers several versions of an action the first one in its order is kept.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Projetos/Atividades...";
const char* const kPrefix = "Erro ao sincronizar os Projetos/Atividades. ";

// Name trimmed and upper-cased; the description trimmed but in its own case.
std::vector<Expr> rowParams() {
    return {anoSincronizacao(), colText("cdprojetoatividade"),
            trim(upper(colText("nmprojetoatividade"))), trim(colText("dsdetalhada"))};
}

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tbprojetoatividade", "idprojetoatividade",
                                {"cdprojetoatividade", "nmprojetoatividade", "dsdetalhada"}),
        .params = rowParams(),
        .codeColumn = "cdprojetoatividade",
        .nameColumn = "nmprojetoatividade"};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "select    " + y +
               " as cdanoexercicio,    pa.acocodigo as cdprojetoatividade,    pa.acodescricao "
               "as nmprojetoatividade,    ac.acadescricaodet as dsdetalhada,   "
               "pa.acodatacriacao from    wpl.tbacao pa  left join    wpl.tbacaoppa ac  on    "
               "ac.acacodigo = pa.acocodigo  where    pa.loaano = " +
               y + " ";
    });
    // The newest created version of an action comes first and is the one kept.
    v.queryTail = fixedText(
        "\r\ngroup by   acocodigo,   acodescricao,   acadescricaodet,   acodatacriacao "
        "order by     pa.acocodigo asc,   pa.acodatacriacao desc ");
    v.preFilter = PreFilter{storedCodesOfYear("tbprojetoatividade", "cdprojetoatividade"),
                            "pa.acocodigo", "0", "\r\n"};
    return v;
}

Variant betha() {
    // The registered actions of the year and those the appropriations refer to. An
    // appropriation without an action number gets its one-character action kind followed by
    // its expense number padded to three digits (kind 2, number 15: 2015).
    return variant(3, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   i_proj_ativ AS cdprojetoatividade,   upper(descricao) AS "
               "nmprojetoatividade,   upper(descricao) AS dsdetalhada FROM   "
               "bethadba.proj_ativ WHERE   i_exercicios = " +
               y +
               "  union  SELECT   CAST(CASE WHEN     ds.i_proj_ativ IS NULL THEN "
               "ds.pro_atv||replicate('0', (1 - char_length(ds.pro_atv)))||replicate('0', (3 "
               "- char_length(ds.numero_despesa))) || ds.numero_despesa     ELSE "
               "ds.i_proj_ativ   END AS INTEGER) AS cdprojetoatividade,   descricao AS "
               "nmprojetoatividade,   descricao AS dsdetalhada FROM   sapo.despesas ds WHERE  "
               " ds.ano_exerc = " +
               y +
               " GROUP BY   i_proj_ativ,   pro_atv,   numero_despesa,   descricao ORDER BY   "
               "1,2 ";
    });
}

Variant pronim() {
    // The newest version of each action up to the year; the code is the action kind
    // followed by the action number padded to three digits.
    Variant v = variant(4, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   convert(VARCHAR,cdDestino)+right(replicate(" + QuotedStr("0") +
               ",3) + "
               "convert(VARCHAR,cdProjetoAtividade),3) as cdprojetoatividade,   "
               "dsProjetoAtividade as nmprojetoatividade,   dsProjetoAtividade as dsdetalhada "
               "FROM   PPAProjetoAtividade a WHERE   a.cdChavePrimaria = 0 AND   "
               "a.dtAlteracao = (     SELECT \t     MAX ( dtAlteracao ) \t   from \t     "
               "PPAProjetoAtividade \t   where \t     cdChavePrimaria = 0 and \t     "
               "cdDestino = A.cdDestino and \t     cdProjetoAtividade = A.cdProjetoAtividade "
               "and \t     cdSubprojetoSubatividade = a.cdSubprojetoSubatividade and \t     "
               "YEAR(dtAlteracao) <= " +
               y + " \t) order by 1 ";
    });
    // The multi-year plan lives in its own database on the same server.
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // Level 6 of the expense parameters; the source has no description, written as NULL.
    Variant v = variant(5, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   entidade AS cdunidadegestora,   codigo AS cdprojetoatividade,   "
               "descricao AS nmprojetoatividade FROM   siscop.orcparametrodespesa WHERE   "
               "exercicio = " +
               y +
               " AND    ordem = 6 GROUP BY   entidade,   codigo,   descricao ORDER BY   "
               "entidade,   codigo   ";
    });
    v.params = {anoSincronizacao(), colText("cdprojetoatividade"),
                trim(upper(colText("nmprojetoatividade"))), null()};
    return v;
}

Variant publica() {
    // The code is the action kind followed by its number; versions begun up to the year (or
    // without a start) are read. MySQL and MariaDB drop an ORDER BY inside a derived table
    // without LIMIT, so the plan version is carried out of it and the outer query puts the
    // newest version first, after the pre-filter condition.
    Variant v = variant(6, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   cdprojetoatividade,   nmprojetoatividade,   dsdetalhada FROM (  "
               "SELECT    concat(ac.tp_tipo,ac.cd_acao) AS cdprojetoatividade,   \tav.ds_acao "
               "as nmprojetoatividade,   \tav.ds_objetivo as dsdetalhada,   "
               "\tav.id_versaoppa   FROM   "
               "\tacao_versao av   LEFT JOIN     acao ac   ON     ac.id_acao = "
               "av.acao_id_acao   WHERE     (       av.dt_inicio IS NULL OR       "
               "EXTRACT(YEAR FROM av.dt_inicio) <= " +
               y + "     )   ORDER BY     av.id_versaoppa desc ) as pa WHERE   1 = 1 ";
    });
    v.queryTail = fixedText("\r\nORDER BY   pa.id_versaoppa desc ");
    v.preFilter = PreFilter{storedCodesOfYear("tbprojetoatividade", "cdprojetoatividade"),
                            "pa.cdprojetoatividade"};
    return v;
}

Variant equiplano() {
    // The code is the kind followed by the order number padded to three digits; no ordering.
    return variant(8, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   TIPO||LPAD(ORDEM,3,'0') AS CDPROJETOATIVIDADE,   NOME AS "
               "NMPROJETOATIVIDADE,   OBJETIVO AS DSDETALHADA FROM   SCP55_PROJETOATIVIDADE "
               "WHERE   EXERCICIO = " +
               y + " ";
    });
}

}  // namespace

const Unit& UniProjAtivi() {
    static const Unit unit{"UniProjAtivi",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
