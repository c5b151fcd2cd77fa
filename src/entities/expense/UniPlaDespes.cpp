// Expense chart of accounts (plano de contas da despesa) of the year: 19-digit account codes
// (category, group, modality, element, detail), names and whether an account receives
// postings. Appropriations and expense execution look accounts up by year and code. After the
// rows the client database post-processes the year's chart (not for e-Pública).
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/EntityEngine.h"
#include "run/entity/LevelWalk.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

enum class Closing { Always, WhenRowsRead, Never };

Variant variant(int empresa, SqlText query, Closing when = Closing::Always) {
    UnitParts parts{
        .caption = "Sincronizando Plano de Contas da Despesa...",
        .errorPrefix = "Erro ao sincronizar o Plano de Contas da Despesa. ",
        .statement = yearInsert("tbplanodespesa", "idplanodespesa",
                                {"cdcontadespesa", "nmcontadespesa", "flrecebelancamento"}),
        .params = {anoSincronizacao(), colText("cdcontadespesa"),
                   upper(trim(colText("nmcontadespesa"))), colText("flrecebelancamento")},
        .codeColumn = "cdcontadespesa",
        .nameColumn = "nmcontadespesa",
        .after = [when](RunContext& ctx) {
            if (when == Closing::Always || (when == Closing::WhenRowsRead && ctx.stats.read > 0))
                openOnClient(ctx, "SELECT * FROM shcontabil.fnupdateflagplano(" + ctx.settings.ano +
                                      ",'D')");
            return true;
        }};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    // Plan type 2 is the expense plan; codes right-padded with zeros to 19 digits.
    Variant v = variant(
        2,
        [](const RunSettings& s) {
            return "select   loaano as cdanoexercicio,   rpad(cast(plncodigo as varchar), 19, "
                   "'0') as cdcontadespesa,   plndescricao as nmcontadespesa,   case "
                   "plnanalitica     when 0 then 'N'     else 'S'   end as flrecebelancamento "
                   "from   wpl.tbplano where   loaano = " +
                   s.ano + " and   plntipoplano = 2 ";
        },
        Closing::WhenRowsRead);
    v.queryTail = fixedText("\r\norder by   plncodigo asc");
    // Stored codes are read back as text; the source's are compared as numbers.
    v.preFilter =
        PreFilter{[](const RunSettings& s) {
                      return "SELECT CAST(cdcontadespesa as VARCHAR) AS cdcontadespesa FROM "
                             "shcontabil.tbplanodespesa WHERE cdanoexercicio = " +
                             s.ano + " ORDER BY 1;";
                  },
                  "CAST(RPAD(CAST(plncodigo AS VARCHAR), 19, '0') AS NUMERIC)", "0",
                  "\r\n"};  // on a line of its own, before the ordering
    return v;
}

Variant betha() {
    // No year in the source: the elements are written under the configured year. A synthetic
    // element receives no postings.
    return variant(3, [](const RunSettings&) {
        return std::string(
            "SELECT   '3'||i_elementos||'0000' as cdcontadespesa,   upper(descricao) AS "
            "nmcontadespesa,   CASE tipo_elemento     WHEN 'S' THEN 'N'     ELSE 'S'   END AS "
            "flrecebelancamento FROM   sapo.elementos GROUP BY   i_elementos,   descricao,   "
            "tipo_elemento ORDER BY   i_elementos asc ");
    });
}

Variant pronim() {
    // 3, the nature without its dots and six zeros; no year filter.
    Variant v = variant(4, [](const RunSettings&) {
        return std::string(
            "select   '3'+REPLACE(pd.cdNaturezaDespesa,'.','')+'000000' as cdcontadespesa,   "
            "dsNaturezaDespesa as nmcontadespesa,   case     when idTipo = 1 then 'N' \telse "
            "'S'   end as flrecebelancamento from   DATAVIEW_NATUREZA_DESPESA pd order by   1 ");
    });
    // An earlier item may have left the connection on another database.
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    // One text for every source kind; the posting flag is the source's own S/N.
    return variant(5, [](const RunSettings& s) {
        return "select   exercicio as cdanoexercicio,   "
               "'3'||despesa||desdobramento||subdesdobramento||'00000000' as cdcontadespesa,   "
               "descricao as nmcontadespesa,   movsn as flrecebelancamento from   "
               "siscop.desdobradesp pd where   exercicio = " +
               s.ano + " order by   1,2,3,4 ";
    });
}

// e-Pública: the classification levels in force in the year.
std::string inForce(const std::string& alias, const std::string& year) {
    return "(     " + alias + ".dt_fim IS NULL OR     EXTRACT(YEAR FROM " + alias +
           ".dt_fim) >= " + year + "   ) AND   (     " + alias + ".dt_inicio IS NULL OR     " +
           "EXTRACT(YEAR FROM " + alias + ".dt_inicio) <= " + year + "   ) ";
}

// Category, group, modality, element and detail, each level read for one row of the level
// above with that row's codes (and ids) bound: 3 + category, then the group, the modality, the
// element and the detail (two digits each), zeros up to 19 digits. Modalities and elements are
// not tied to their parent, so every group x modality x element combination is written. Only
// details receive postings.
std::vector<WalkLevel> publicaLevels() {
    return {
        {[](const RunSettings& s) {
             return "SELECT \tct.id_categoria_economica, \tconcat('3',ct.cd_categoria_economica) "
                    "AS cdcategoriaeconomica, "
                    "\tconcat('3',cd_categoria_economica,'00000000000000000') AS cdcontadespesa, "
                    "\tct.ds_categoria_economica AS nmcontadespesa, \t'N' AS flrecebelancamento "
                    "FROM \tdespesa_categoria_economica ct WHERE   " +
                    inForce("ct", s.ano) + "ORDER BY   ct.cd_categoria_economica asc ";
         },
         {}},
        {[](const RunSettings& s) {
             return "SELECT   gp.id_grupo,   concat(?,gp.cd_grupo) AS cdgrupo,   "
                    "concat(?,gp.cd_grupo,'0000000000000000') AS cdcontadespesa,   gp.ds_grupo AS "
                    "nmcontadespesa,   'N' AS flrecebelancamento FROM   despesa_grupo gp WHERE   "
                    "gp.categoria_economica_id = ? AND   " +
                    inForce("gp", s.ano);
         },
         {colText("cdcategoriaeconomica"), colText("cdcategoriaeconomica"),
          colText("id_categoria_economica")}},
        {[](const RunSettings& s) {
             return "SELECT   mo.id_modalidade_aplicacao,   concat(?,mo.cd_modalidade_aplicacao) "
                    "AS cdmodalidadeaplicacao,   "
                    "concat(?,mo.cd_modalidade_aplicacao,'00000000000000') AS cdcontadespesa,   "
                    "mo.ds_modalidade_aplicacao AS nmcontadespesa,   'N' AS flrecebelancamento "
                    "FROM   despesa_modalidade_aplicacao mo WHERE   " +
                    inForce("mo", s.ano);
         },
         {colText("cdgrupo"), colText("cdgrupo")}},
        {fixedText("SELECT   el.id_elemento,   concat(?,lpad(el.cd_elemento,2,'0')) AS "
                   "cdelemento,   concat(?,lpad(el.cd_elemento,2,'0'),'000000000000') AS "
                   "cdcontadespesa,   el.ds_elemento AS nmcontadespesa,   'N' AS "
                   "flrecebelancamento FROM   despesa_elemento el "),
         {colText("cdmodalidadeaplicacao"), colText("cdmodalidadeaplicacao")}},
        {[](const RunSettings& s) {
             return "SELECT   concat(?,lpad(dt.cd_detalhamento,2,'0'),'0000000000') AS "
                    "cdcontadespesa,   dt.ds_detalhamento AS nmcontadespesa,   'S' AS "
                    "flrecebelancamento FROM   despesa_detalhamento dt WHERE   "
                    "dt.elemento_id_elemento = ? AND   " +
                    inForce("dt", s.ano);
         },
         {colText("cdelemento"), colText("id_elemento")}},
    };
}

// Paraná: the flat list of expense items, no year filter; for a code with several start dates
// the newest version's name comes first and the older ones come back as duplicates.
std::vector<WalkLevel> publicaItems() {
    return {{fixedText("SELECT   concat('3',ds_codigo_completo,'00000000') AS cdcontadespesa,   "
                       "ds_despesaitem AS nmcontadespesa,   'N' AS flrecebelancamento FROM   "
                       "despesa_item GROUP BY   ds_codigo_completo,   ds_despesaitem,   dt_inicio "
                       "ORDER BY   ds_codigo_completo ASC,   dt_inicio DESC  "),
             {}}};
}

Variant publica() {
    Variant v = variant(6, nullptr, Closing::Never);
    v.load = [hierarchy = publicaLevels(), items = publicaItems()](RunContext& ctx,
                                                                   const RowWriter& writer) {
        return walkLevels(ctx.settings.estado == "PR" ? items : hierarchy, writer, ctx);
    };
    return v;
}

Variant equiplano() {
    return variant(8, [](const RunSettings& s) {
        return "SELECT   '3'||CODNATUREZADESPESA||'00000000' AS CDCONTADESPESA,   NOME AS "
               "NMCONTADESPESA,   CASE     WHEN EHANALITICA = 0 THEN 'N'     ELSE 'S'   END AS "
               "FLRECEBELANCAMENTO FROM   SCP55_NATUREZADESPESA WHERE   EXERCICIO = " +
               s.ano + " ORDER BY   CODNATUREZADESPESA ASC ";
    });
}

}  // namespace

const Unit& UniPlaDespes() {
    static const Unit unit{"UniPlaDespes",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
