// Resource links (vínculos de recurso): the sources of funds that earmark revenue and expense,
// per year. The revenue and appropriation items find their link ids by year and code, so this
// item runs early. Insert-only, except that e-Pública rewrites the standard codes afterwards;
// every variant ends by asking the client database to relate the year's links to its entities.
#include "db/ProDatConexa.h"
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Vínculos de Recurso...";
const char* const kPrefix = "Erro ao sincronizar os Vínculos de Recurso. ";
const char* const kUpdatePrefix = "Erro ao Atualizar o Código do Vínculo de Recurso Padrão. ";

// The client database relates the year's links to its entities; its answer is not used.
void relateToEntities(RunContext& ctx) {
    openOnClient(ctx, "SELECT * FROM shcontabil.fnloadrelacionamentoautomaticoentidade(" +
                          ctx.settings.ano + ", 'V');");
}

// standardColumn: the query's own standard code, or empty when the standard code is the code.
Variant variant(int empresa, SqlText query, const std::string& standardColumn = "") {
    UnitParts parts{
        .caption = kCaption,
        .errorPrefix = kPrefix,
        .statement = yearInsert("tbvinculorecurso", "idvinculorecurso",
                                {"cdvinculorecurso", "nmvinculorecurso", "cdvinculorecursopadrao"},
                                {{"idusuariolog", "1"}}),
        .params = {anoSincronizacao(), colText("cdvinculorecurso"),
                   upper(colText("nmvinculorecurso")),
                   colText(standardColumn.empty() ? "cdvinculorecurso" : standardColumn)},
        .codeColumn = "cdvinculorecurso",
        .nameColumn = "nmvinculorecurso",
        .after = [](RunContext& ctx) {
            relateToEntities(ctx);
            return true;
        }};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings& s) {
        const std::string& a = s.ano;
        // Names are cut to 249 characters; link 0 is never copied.
        return std::string("select   ") + a +
               " as cdanoexercicio,   substring(cast(vi.vincodigo as varchar),1,1) as cdgrupo,   "
               "vi.vincodigo as cdvinculorecurso,   substring(vi.vindescricao from 1 for 249) as "
               "nmvinculorecurso,   vi.vincodigo as cdvinculotce from   wpl.tbvinculo vi where   "
               "(     (       vi.vincodigo <> 0 and       loaano = " +
               a + "     )   ) ";
    });
    v.queryTail = fixedText("\r\ngroup by   1,2,3,4,5  order by   1,2,3");
    v.preFilter = PreFilter{storedCodesOfYear("tbvinculorecurso", "cdvinculorecurso"),
                            "vi.vincodigo", "0", "\r\n"};
    return v;
}

// Betha Sapo: the links used in the year by collections, revenues, appropriations and
// postings. The code is the group, the TCE especificação on two digits, the resource on four
// and the detail on two, read as a number; the name is the detail's, or the resource's for
// detail 0.
std::string sapoPart(const std::string& year, const std::string& from, const std::string& alias,
                     const std::string& condition) {
    return "SELECT   " + year +
           " as cdanoexercicio,   CAST((vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN "
           "1 THEN CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE "
           "CAST(vr.i_especificacao_tce AS VARCHAR) END||replicate('0', (4 - "
           "char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
           "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec) AS bigint) AS "
           "cdvinculorecurso,   CASE dr.i_detalhe_especif_rec WHEN 0 THEN vr.descricao ELSE "
           "dr.descricao END AS nmvinculorecurso FROM   " +
           from + "LEFT JOIN   sapo.relac_especif_recursos vr ON   vr.ano_exerc = " + alias +
           ".ano_exerc AND   vr.i_entidades = " + alias +
           ".i_entidades AND   vr.i_recursos = " + alias +
           ".i_recursos LEFT JOIN   sapo.detalhe_especif_rec dr ON   dr.ano_exerc = " + alias +
           ".ano_exerc AND   dr.i_entidades = " + alias +
           ".i_entidades AND   dr.i_detalhe_especif_rec = " + alias +
           ".i_detalhe_especif_rec WHERE   " + alias + ".ano_exerc = " + year + " " + condition +
           "GROUP BY   vr.grupo,   vr.i_especificacao_tce,   vr.i_recursos,   "
           "dr.i_detalhe_especif_rec,   vr.descricao,   dr.descricao ";
}

Variant betha() {
    return variant(3, [](const RunSettings& s) {
        const std::string& a = s.ano;
        return sapoPart(a,
                        "sapo.arrecadacoes ar INNER JOIN   sapo.lote_arr la ON   la.ano_exerc = "
                        "ar.ano_exerc AND   la.i_entidades = ar.i_entidades AND   la.i_lote = "
                        "ar.i_lote INNER JOIN   sapo.receitas rc ON   rc.ano_exerc = ar.ano_exerc "
                        "AND   rc.i_entidades = ar.i_entidades AND   rc.i_receitas = "
                        "ar.i_receitas ",
                        "rc", "") +
               "UNION " + sapoPart(a, "sapo.receitas rc ", "rc", "AND   rc.valor <> 0 ") +
               "UNION " + sapoPart(a, "sapo.despesas ds ", "ds", "") + "UNION " +
               sapoPart(a,
                        "sapo.lancamentos lc INNER JOIN   sapo.contas ct ON   ct.i_entidades = "
                        "lc.i_entidades AND   ct.i_contas = lc.i_contas ",
                        "lc", "AND   vr.i_recursos IS NOT NULL ") +
               "ORDER BY   1";
    });
}

Variant pronim() {
    // Active sources, newest version of each; no year filter.
    Variant v = variant(4, [](const RunSettings&) {
        return "SELECT   fr.cdFonteRecurso as cdvinculorecurso,   fr.dsFonteRecurso as "
               "nmvinculorecurso FROM   DBO.PPAFonteRecurso fr WHERE   fr.idSituacao = 0 AND   "
               "dtVigencia = (     SELECT     MAX(dtVigencia)   FROM     DBO.PPAFonteRecurso dt   "
               "WHERE     dt.cdFonteRecurso = fr.cdFonteRecurso and     dt.idSituacao = 0   ) "
               "ORDER BY   fr.cdFonteRecurso asc";
    });
    v.switchDatabase = "E_PPA";
    return v;
}

Variant elotech() {
    // The same text for every source kind; no year filter.
    return variant(5, [](const RunSettings&) {
        return "select   fr.fonterecurso as cdvinculorecurso,   trim(fr.descricao) as "
               "nmvinculorecurso from   siscop.fonterecurso fr order by   1 ";
    });
}

// e-Pública: the use identification of a source for the year, through these tables.
const char* const kUseTables =
    "INNER JOIN   exercicio exe ON   exe.id_exercicio = fri.id_exercicio INNER JOIN   "
    "iduso_identificacao iid ON   iid.id_iduso_identificacao = fri.id_iduso_identificacao "
    "INNER JOIN   iduso_grupo grp ON   grp.id_iduso_grupo = fri.id_iduso_grupo LEFT JOIN   "
    "iduso_especificacao isp ON   isp.id_iduso_especificacao = fri.id_iduso_especificacao "
    "LEFT JOIN   iduso_detalhamento idt ON   idt.id_iduso_detalhamento = "
    "fri.id_iduso_detalhamento ";

// The standard code of the current source for the year (especificação and detail on two
// digits), the lowest when there are several; NULL when it has none.
std::string publicaStandardCode(const std::string& year) {
    return std::string(
               "SELECT   CONCAT(iid.cd_identificacao_uso,grp.cd_grupo_destinacao_recurso,"
               "LPAD(isp.cd_especificacao_dest_recurso, 2, "
               "'0'),LPAD(COALESCE(idt.cd_detalhamento_dest_recurso, 0), 2, '0')) FROM   "
               "fonte_recurso_iduso fri ") +
           kUseTables +
           "WHERE   fri.id_fonte_recurso = frc.id_fonte_recurso AND   exe.nr_ano = " + year +
           " ORDER BY 1 LIMIT 1";
}

// Standard codes of the year as the update pass writes them: from 2023 on the especificação
// and the detail take four digits each.
std::string publicaUpdateQuery(const std::string& a) {
    return std::string("SELECT     cd_fonte_recurso AS cdvinculorecurso,   CASE     WHEN ") + a +
           " >= 2023 THEN "
           "CONCAT(iid.cd_identificacao_uso,grp.cd_grupo_destinacao_recurso,"
           "LPAD(COALESCE(isp.cd_especificacao_dest_recurso,0), 4, "
           "'0'),LPAD(COALESCE(idt.cd_detalhamento_dest_recurso, 0), 4, '0'))     ELSE "
           "CONCAT(iid.cd_identificacao_uso,grp.cd_grupo_destinacao_recurso,"
           "LPAD(isp.cd_especificacao_dest_recurso, 2, "
           "'0'),LPAD(COALESCE(idt.cd_detalhamento_dest_recurso, 0), 2, '0'))   END AS "
           "cdvinculorecursopadrao FROM   fonte_recurso frc INNER JOIN   fonte_recurso_iduso fri "
           "ON   fri.id_fonte_recurso = frc.id_fonte_recurso " +
           kUseTables + "WHERE   exe.nr_ano = " + a + " ORDER BY   1";
}

// Rewrites the standard codes of the rows this system wrote (idusuariolog 1) for the year.
bool updateStandardCodes(RunContext& ctx) {
    db::Query& source = ctx.dm.ZQryOrigem02;
    source.close();
    source.setSql(publicaUpdateQuery(ctx.settings.ano));
    source.setParams({});
    source.open();

    RowWriter update{
        "UPDATE shcontabil.tbvinculorecurso SET cdvinculorecursopadrao = $1 WHERE "
        "cdanoexercicio = " +
            ctx.settings.ano + " AND cdvinculorecurso = $2 AND idusuariolog = 1",
        {colText("cdvinculorecursopadrao"), colText("cdvinculorecurso")},
        kUpdatePrefix,
        "cdvinculorecurso",
        "",
        {},
        [](const SourceRow& row) { return isBlank(row["cdvinculorecursopadrao"]); }};
    ItemStats updated;  // not insertions: kept out of the item's figures
    bool ok = writeRows(source.result(), update, ctx, updated);
    source.close();
    return ok;
}

Variant publica() {
    Variant v = variant(
        6,
        [](const RunSettings& s) {
            // A source without a use identification for the year keeps its own code; of a
            // code's versions the newest is written first.
            const std::string sub = publicaStandardCode(s.ano);
            return "SELECT   frc.id_fonte_recurso,   cd_fonte_recurso AS cdvinculorecurso,    "
                   "frc.ds_fonte_recurso AS nmvinculorecurso,   CASE     WHEN (" +
                   sub + ") IS NULL THEN cd_fonte_recurso     else( " + sub +
                   "    )   END AS cdvinculorecursopadrao FROM   fonte_recurso frc ORDER BY   "
                   "frc.cd_fonte_recurso ASC,   frc.dt_criacao desc ";
        },
        "cdvinculorecursopadrao");
    v.after = [](RunContext& ctx) {
        bool ok = updateStandardCodes(ctx);
        relateToEntities(ctx);
        return ok;
    };
    return v;
}

Variant equiplano() {
    return variant(
        8,
        [](const RunSettings& s) {
            // Sources not ended before the year; the newest version of a code comes first. The
            // end date is compared with the year's first day: a bare year is no date.
            return "SELECT   CODFONTERECURSO AS cdvinculorecurso,   NOME AS nmvinculorecurso,   "
                   "CODFONTERECURSO AS cdvinculorecursopadrao FROM   SCP55_FONTERECURSO WHERE   "
                   "DATAFINAL IS NULL OR   datafinal >= " +
                   QuotedStr(s.ano + "-01-01") +
                   " ORDER BY   CODFONTERECURSO ASC,   DATAINICIAL DESC ";
        },
        "cdvinculorecursopadrao");
}

}  // namespace

const Unit& UniVinRecurs() {
    static const Unit unit{"UniVinRecurs",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
