// Government programs (programas de governo) of the synchronization year, with their
// descriptive texts. Insert-only: the client database's key (year, code) decides what is new,
// so where a source offers several versions of a program the first one in its order is kept.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Programas de Governo...";
const char* const kPrefix = "Erro ao sincronizar os Programas de Governo. ";

// The texts go in as read (a source NULL as empty text); only the name is trimmed and
// upper-cased.
std::vector<Expr> rowParams() {
    return {anoSincronizacao(),      colText("cdprograma"),      trim(upper(colText("nmprograma"))),
            colText("dsdetalhada"),  colText("dsjustificativa"), colText("dsdiretrizes"),
            colText("dspublicoalvo")};
}

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tbprograma", "idprograma",
                                {"cdprograma", "nmprograma", "dsdetalhada", "dsjustificativa",
                                 "dsdiretrizes", "dspublicoalvo"}),
        .params = rowParams(),
        .codeColumn = "cdprograma",
        .nameColumn = "nmprograma"};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "select   pr.loaano as cdanoexercicio,   pr.pgrcodigo as cdprograma,   "
               "pr.pgrdescricao as nmprograma,   pg.prgdescricao as dsdetalhada,   "
               "pg.pgrjustificativa as dsjustificativa,   pg.prgdiretrizes as dsdiretrizes,   "
               "pg.prgpublicoalvo as dspublicoalvo from   wpl.tbprograma pr left join   "
               "wpl.tbprogramappa pg on   pg.prgcodigo = pr.pgrcodigo where   pr.loaano = " +
               y + " ";
    });
    v.queryTail = fixedText("\r\norder by   pr.pgrcodigo asc ");
    // Seeded with -1, not 0: program 0 exists and must still be copied when nothing is stored.
    v.preFilter =
        PreFilter{storedCodesOfYear("tbprograma", "cdprograma"), "pgrcodigo", "-1", "\r\n"};
    return v;
}

Variant betha() {
    // Newest change of a code first; the columns the ERP lacks arrive as empty text.
    return variant(3, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   i_programas AS cdprograma,   upper(descricao) AS nmprograma,   "
               "objetivo AS dsdetalhada,   null AS dsjustificativa,   null AS dsdiretrizes,   "
               "null AS dspublicoalvo FROM   sapo.programas WHERE   ano_exerc = " +
               y + " ORDER BY   data_alt DESC,   i_entidades ASC,   i_programas ASC ";
    });
}

Variant pronim() {
    // The newest version of each program changed in or before the year.
    Variant v = variant(4, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "select   cdPrograma as cdprograma,   dsPrograma as nmprograma,   dsObjetivo "
               "as dsdetalhada,   dsJustificativa as dsjustificativa,   dsProblema as "
               "dsdiretrizes,   dsPublicoAlvo as dspublicoalvo from   PPAPrograma pr where   "
               "pr.dtAlteracao = (     select \t  max(dtAlteracao)     from \t  PPAPrograma "
               "\twhere \t  cdPrograma = pr.cdPrograma and \t  YEAR(dtAlteracao) <= " +
               y + "   ) order by   1 ";
    });
    // The multi-year plan lives in its own database on the same server.
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // Level 5 of the expense parameters; the first entity's name of a code wins. The source
    // has no texts, so they are written as NULL.
    Variant v = variant(5, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   entidade AS cdunidadegestora,   codigo AS cdprograma,   descricao AS "
               "nmprograma FROM   siscop.orcparametrodespesa WHERE   exercicio = " +
               y +
               " AND    ordem = 5 GROUP BY   entidade,   codigo,   descricao ORDER BY   "
               "entidade,   codigo  ";
    });
    v.params = {anoSincronizacao(),
                colText("cdprograma"),
                trim(upper(colText("nmprograma"))),
                null(),
                null(),
                null(),
                null()};
    return v;
}

Variant publica() {
    // No year filter: every version of every program, the first per code is kept.
    return variant(6, [](const RunSettings&) {
        return "SELECT   pr.cd_programa AS cdprograma,   pv.ds_programa AS nmprograma,   "
               "pv.ds_objetivo AS dsdetalhada,   pv.ds_justificativa AS dsjustificativa,   "
               "pv.ds_problema AS dsdiretrizes,   pv.ds_publico_alvo AS dspublicoalvo FROM "
               "\tprograma_versao pv LEFT JOIN   programa pr ON   pr.id_programa = "
               "pv.programa_id_programa GROUP BY   1,2,3,4,5,6 ORDER BY   1 ";
    });
}

Variant equiplano() {
    // Only programs that carry expense accounts in the year.
    return variant(8, [](const RunSettings& s) {
        const std::string& y = s.ano;
        return "SELECT   PP.CODPROGRAMA AS CDPROGRAMA,   PR.NOMEPROGRAMA AS NMPROGRAMA,   "
               "PR.OBJETIVO  AS DSDETALHADA,   '' AS DSJUSTIFICATIVA,   '' AS DSDIRETRIZES,   "
               "'' AS DSPUBLICOALVO FROM   SCP55_CONTADESPESA DE INNER JOIN   "
               "SCP55_PPAPROGRAMA PP ON   PP.IDPPAPROGRAMA = DE.IDPPAPROGRAMA INNER JOIN   "
               "SCP55_PPAPROGRAMAMOVIMENTO PR ON   PR.IDPPAPROGRAMA = DE.IDPPAPROGRAMA  WHERE "
               "  DE.EXERCICIO = " +
               y + " GROUP BY   1,2,3,4,5,6 ORDER BY   1 ";
    });
}

}  // namespace

const Unit& UniProgramas() {
    static const Unit unit{"UniProgramas",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
