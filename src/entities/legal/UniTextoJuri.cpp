// Legal texts (laws, decrees, ordinances...) of the source system copied into
// shglobal.tbtextojuridico. A text is found by category, number and year and, when missing,
// registered under an id drawn from its sequence; a text found is never changed. Categories
// are read from the central database. The item stops at its first failed row: the texts
// before it stay, none after it is written.
#include <map>
#include <memory>

#include "db/ProDatConexa.h"
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/legal/UniCadTexJur.h"
#include "run/entity/ClientCalls.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"
#include "run/log/ControlEscape.h"
#include "run/log/LogExecucao.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Textos Jurídicos";

const char* const kCategoryLookup =
    "SELECT idcategoriatextojuridico FROM shglobal.tbcategoriatextojuridico WHERE "
    "upper(trim(clear(nmcategoriatextojuridico))) = upper(trim(clear($1)))";
const char* const kMissingCategory = "Erro!! Categoria de Texto Jurídico não encontrada. ";
// Betha Sapo and Equiplano file a text of a category the central database does not list here.
const char* const kFallbackCategory = "27";

// What the category look-up of one item came to: a name the central database does not list
// ends an IPM item at that row. The rows before it are still written; it is logged only when
// they all went in.
struct CategoryState {
    std::map<std::string, db::Param> known;
    std::optional<std::string> missing;
};

db::Param centralCategory(RunContext& ctx, const std::string& name) {
    db::Query& q = ctx.dm.ZQryZentro01;
    q.close();
    q.setSql(kCategoryLookup);
    q.setParams({name});
    q.open();
    db::Param id;
    if (q.recordCount() > 0 && !q.isNull("idcategoriatextojuridico"))
        id = q.fieldByName("idcategoriatextojuridico");
    q.close();
    return id;
}

// The category id of every row, each name read once per item. Without a fallback, the first
// unknown name leaves it and every later row without one, and no later row is looked up.
RowLookup categoryLookup(std::shared_ptr<CategoryState> state,
                         std::optional<std::string> fallback) {
    return {"idcategoriatextojuridico", [state, fallback](RunContext& ctx, bool&) -> RowResolver {
                *state = {};
                return [state, fallback, &ctx](const SourceRow& row) -> db::Param {
                    if (state->missing)
                        return std::nullopt;
                    const std::string name = row["nmcategoriatextojuridico"];
                    auto at = state->known.find(name);
                    if (at == state->known.end())
                        at = state->known.emplace(name, centralCategory(ctx, name)).first;
                    if (at->second)
                        return at->second;
                    if (fallback)
                        return fallback;
                    state->missing = name;
                    return std::nullopt;
                };
            }};
}

// The stored text of the row's category, number and year (a blank year finds the text stored
// without one).
RowLookup storedText() {
    return {"idtextojuridico", [](RunContext& ctx, bool&) -> RowResolver {
                return [&ctx](const SourceRow& row) -> db::Param {
                    if (row.isNull("idcategoriatextojuridico"))
                        return std::nullopt;
                    return legal::findText(ctx, row["idcategoriatextojuridico"],
                                           row["nrtextojuridico"], row["cdanotextojuridico"]);
                };
            }};
}

// The id of a text to register, drawn before its insert.
RowLookup drawnId() {
    return {"next_id", [](RunContext& ctx, bool&) -> RowResolver {
                return [&ctx](const SourceRow& row) -> db::Param {
                    if (row.isNull("idcategoriatextojuridico") || !row.isNull("idtextojuridico"))
                        return std::nullopt;
                    return clientValue(ctx, legal::kNextTextId);
                };
            }};
}

// A text found stored is present; rows at or after an unknown category get no statement.
bool textStored(const SourceRow& row) {
    return !row.isNull("idtextojuridico");
}
bool categoryMissing(const SourceRow& row) {
    return row.isNull("idcategoriatextojuridico");
}

// An unknown category is logged with its look-up and ends the item, failed.
std::function<bool(RunContext&)> missingCategoryEndsItem(std::shared_ptr<CategoryState> state) {
    return [state](RunContext& ctx) {
        if (!state->missing)
            return true;
        ctx.log.GravaLog(kMissingCategory + std::string(kCategoryLookup) +
                         "\r\nParâmetros: " + escapeControls(QuotedStr(*state->missing)) + "\r\n");
        endItem(ctx);
        return false;
    };
}

// The summary without `markup`, trimmed.
Expr cleaned(std::vector<std::string> markup) {
    return [markup = std::move(markup)](const SourceRow& row) -> db::Param {
        return legal::cleanSummary(row["dsementa"], markup);
    };
}

// IPM passes the date as the date rule turns it, a blank one as empty text; its query reads
// only texts with a publication date, so none comes blank.
Expr invertedDate() {
    return [](const SourceRow& row) -> db::Param { return InverteData(row["dttextojuridico"]); };
}

Variant variant(int empresa, SqlText query, std::string errorPrefix, Expr date, Expr summary,
                std::optional<std::string> fallback) {
    auto state = std::make_shared<CategoryState>();
    UnitParts parts{.caption = kCaption,
                    .errorPrefix = std::move(errorPrefix),
                    .statement = legal::kTextInsert,
                    .params = {col("next_id"), std::move(date), col("idcategoriatextojuridico"),
                               colText("nrtextojuridico"),
                               ValorOuNull(colText("cdanotextojuridico")), std::move(summary)},
                    .codeColumn = "nrtextojuridico",
                    .nameColumn = "nmcategoriatextojuridico"};
    if (!fallback)
        parts.after = missingCategoryEndsItem(state);
    Variant v = parts.variant(empresa, std::move(query));
    v.lookups = {categoryLookup(state, std::move(fallback)), storedText(), drawnId()};
    v.stored = textStored;
    v.skip = categoryMissing;
    v.stopAtFirstFailure = true;
    return v;
}

// One condition per stored text, with the text's own year and its number compared as text.
std::string storedTextsLeftOut(const PresentKeys& present) {
    std::string lines;
    for (std::size_t r = 0; r < present.rowCount(); ++r) {
        // The client's year is a whole number and goes in as one.
        const std::string year = present.isNull(r, 1) ? std::string("tj.txjano IS NULL")
                                                      : "tj.txjano = " + present.number(r, 1);
        lines += " AND NOT(upper(trim(ct.tctdescricao)) = upper(trim(" + present.text(r, 0) +
                 ")) AND " + year + " AND cast(tj.txjnumero as varchar) = " + present.text(r, 2) +
                 ") ";
    }
    return lines + " ";
}

Variant ipm() {
    Variant v = variant(
        2,
        [](const RunSettings& s) {
            return "select    mt.movdata AS dttextojuridico,   ct.tctdescricao AS "
                   "nmcategoriatextojuridico,   tj.txjnumero AS nrtextojuridico,   tj.txjano AS "
                   "cdanotextojuridico,   tj.txjementa AS dsementa from    wlg.tbtextojuridico tj "
                   "   LEFT JOIN      wlg.tbcategoriatexto ct    ON      ct.tctcodigo = "
                   "tj.tctcodigo AND      ct.tcttipo = tj.tcttipo  left join    "
                   "wlg.tbmovimentotexto mt  on    mt.txjcodigo = tj.txjcodigo and      "
                   "mt.movtipo = 2 where   tj.txjano >= " +
                   s.ano + " AND  " + " mt.movdata IS NOT NULL ";
        },
        "Erro ao sincronizar os Textos Jurídicos de Servidores. ", invertedDate(),
        cleaned(legal::kSummaryMarkup), std::nullopt);
    v.preFilter = PreFilter{
        fixedText("SELECT    ct.nmcategoriatextojuridico,   tj.cdanotextojuridico,   "
                  "tj.nrtextojuridico  FROM    shglobal.tbtextojuridico tj INNER JOIN   "
                  "shglobal.vwcategoriatextojuridico ct ON   ct.idcategoriatextojuridico = "
                  "tj.idcategoriatextojuridico "),
        "", "0", "", storedTextsLeftOut};
    v.queryTail = fixedText(std::string("group by  ") + "  1,2,3,4,5 ");
    return v;
}

Variant betha() {
    Variant v = variant(
        3,
        [](const RunSettings& s) {
            return "SELECT    at.i_atos AS cdcdtextojuridico,   ta.nome AS "
                   "nmcategoriatextojuridico,   at.num_ato AS nrtextojuridico,   datepart(year, "
                   "at.dt_inicial) AS cdanotextojuridico,   at.ementa AS dsementa,   "
                   "at.dt_inicial AS dttextojuridico FROM    bethadba.atos at LEFT JOIN   "
                   "bethadba.tipos_atos ta ON   ta.i_tipos_atos = at.i_tipos_atos     WHERE   "
                   "datepart(year, at.dt_inicial) >= " +
                   s.ano + " ";
        },
        "Erro ao sincronizar os Textos Jurídicos. ", FormataDataSql(colText("dttextojuridico")),
        cleaned(legal::kParagraphMarkup), kFallbackCategory);
    v.codeColumn = "cdcdtextojuridico";
    return v;
}

Variant equiplano() {
    Variant v = variant(
        8,
        fixedText("SELECT   ATO.DTPUBLICACAO AS DTTEXTOJURIDICO,   CASE     WHEN ATO.TPATOTCE = "
                  "'PORTARIAS' THEN 'PORTARIA'     ELSE ATO.TPATOTCE   END AS "
                  "NMCATEGORIATEXTOJURIDICO,   ATO.NRATO AS NRTEXTOJURIDICO,   EXTRACT(YEAR FROM "
                  "ATO.DTPUBLICACAO) AS CDANOTEXTOJURIDICO,   ATO.HISTORICO AS DSEMENTA FROM   "
                  "SRH_ATO ATO WHERE   ATO.TPESFERA = 'MUNICIPAL' ORDER BY   ATO.DTATO DESC "),
        "Erro ao sincronizar os Textos Jurídicos. ", FormataDataSql(colText("dttextojuridico")),
        cleaned({}), kFallbackCategory);
    v.codeColumn = "nrtextojuridico";
    v.nameColumn = "cdanotextojuridico";
    return v;
}

}  // namespace

const Unit& UniTextoJuri() {
    static const Unit unit{"UniTextoJuri", {ipm(), betha(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
