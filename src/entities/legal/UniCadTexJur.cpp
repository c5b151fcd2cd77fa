/*
 * Finds legal texts in the client database by category id, number and year, and inserts the
 * missing ones under ids drawn from a sequence. The free functions each do one step, and
 * registerText chains them: category, look-up, insert. The two look-up factories at the end build
 * a fresh Routine each time their look-up is opened, and the row resolver they return keeps it
 * alive, so its rows share one set of cached answers. One searches the client database before
 * reading the source, the other has to read the source first. Both keep only the id of an insert
 * and drop its refusal details.
 */
#include "entities/legal/UniCadTexJur.h"

#include <functional>
#include <map>
#include <memory>

#include "db/ProDatConexa.h"
#include "run/entity/ClientCalls.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities::legal {

using namespace orvane::run;

namespace {

// Copies `form` with each "?" replaced by `operand`: "upper(trim(clear(?)))" with "$1" gives
// "upper(trim(clear($1)))". The operand is not scanned again, so a "?" inside it would stay.
std::string applied(const std::string& form, const std::string& operand) {
    std::string out;
    for (char c : form) {
        if (c == '?')
            out += operand;
        else
            out += c;
    }
    return out;
}

}  // namespace

const char* const kTextInsert =
    "INSERT INTO shglobal.tbtextojuridico (idtextojuridico, dttextojuridico, "
    "idcategoriatextojuridico, nrtextojuridico, cdanotextojuridico, dsementa, nmanexo, "
    "flsincronizacao, idusuariolog) VALUES ($1, $2, $3, $4, $5, ucword($6), null, 'S', 1)";
const char* const kNextTextId = "(select nextval('shglobal.sqidtextojuridico') as next_id)";

// Matched literally and case-sensitively, so a tag with attributes or in capitals stays in the
// summary.
const std::vector<std::string> kSummaryMarkup{"<p>",    "</p>",    "<strong>", "</strong>",
                                              "<span>", "</span>", "&nbsp;"};
const std::vector<std::string> kParagraphMarkup{"<p>", "</p>", "&nbsp;"};

// The form wraps both the column and "$1", so the two sides are normalised alike; the name itself
// travels as a bound value, never as query text. Without a fallback the result can be null, and
// callers must be ready for that.
db::Param categoryId(RunContext& ctx, const CategoryForm& form, const std::string& name) {
    db::Param id = clientValue(ctx,
                               "SELECT idcategoriatextojuridico FROM "
                               "shglobal.vwcategoriatextojuridico WHERE " +
                                   applied(form.match, "nmcategoriatextojuridico") + " = " +
                                   applied(form.match, "$1"),
                               {name});
    return id ? id : form.fallback;
}

db::Param findText(RunContext& ctx, const db::Param& category, const std::string& number,
                   const std::string& year) {
    // A null category matches no row, because "=" with null is never true in SQL. The year uses IS
    // NOT DISTINCT FROM so that two nulls do match, and its cast means a year that is not blank
    // must be a whole number.
    return clientValue(ctx,
                       "SELECT idtextojuridico FROM shglobal.tbtextojuridico WHERE "
                       "idcategoriatextojuridico = $1 AND nrtextojuridico = $2 AND "
                       "cdanotextojuridico IS NOT DISTINCT FROM $3::integer",
                       {category, number, ValorOuNull(year)});
}

// Each search restarts at the beginning, so a tag formed by a removal goes too: "<<p>p>" becomes
// "<p>" and then nothing. An entry of `markup` must not be empty, as an empty string is found
// every time and the loop would not end.
std::string cleanSummary(std::string summary, const std::vector<std::string>& markup) {
    for (const std::string& tag : markup)
        for (std::size_t at; (at = summary.find(tag)) != std::string::npos;)
            summary.erase(at, tag.size());
    return Trim(summary);
}

// Does not check first whether the text is stored; callers run findText before it. The values
// follow $2 to $6 of kTextInsert, the drawn id being $1. The look-up passed last supplies the id
// when the insert turns out to be a duplicate, which is why a duplicate does not count as refused.
Registration insertText(RunContext& ctx, const db::Param& category, const LegalText& text) {
    Registration out;
    DrawnInsert d = insertUnderDrawnId(
        ctx, kNextTextId, kTextInsert,
        {text.date, category, text.number, ValorOuNull(text.year), cleanSummary(text.summary)},
        [&] { return findText(ctx, category, text.number, text.year); });
    out.id = d.id;
    out.sql = kTextInsert;
    out.params = std::move(d.params);
    out.refused = !d.outcome.ok && !d.outcome.duplicate;
    out.message = d.outcome.message;
    return out;
}

Registration registerText(RunContext& ctx, const CategoryForm& form, const LegalText& text) {
    const db::Param category = categoryId(ctx, form, text.category);
    // A text already stored returns with its id alone: `refused` stays false and the statement and
    // values stay empty.
    if (db::Param id = findText(ctx, category, text.number, text.year)) {
        Registration found;
        found.id = std::move(id);
        return found;
    }
    return insertText(ctx, category, text);
}

namespace {

const CategoryForm kRoutineCategories{"upper(trim(clear(?)))", std::string("27")};

// The act's row in the source's second query, std::nullopt when it holds none.
std::optional<db::ResultSet> readAct(RunContext& ctx, const std::string& sql,
                                     const db::Params& params) {
    // This query slot belongs to the run and is shared, so it is closed before new text is set and
    // again after the result has been taken out.
    db::Query& slot = ctx.dm.ZQryOrigem02;
    slot.close();
    slot.setSql(sql);
    slot.setParams(params);
    slot.open();
    std::optional<db::ResultSet> act;
    if (slot.result().rowCount() > 0)
        act = slot.result();
    slot.close();
    return act;
}

// The answers of one item: categories by name, acts by the caller's key.
class Routine {
  public:
    explicit Routine(RunContext& ctx) : ctx_(ctx) {}

    db::Param category(const std::string& name) {
        if (auto it = categories_.find(name); it != categories_.end())
            return it->second;
        // The right side is evaluated before the entry is created, so a look-up that throws leaves
        // no null behind. The key is the name as spelled: "Lei" and "LEI" are two entries, each
        // with its own query.
        return categories_[name] = categoryId(ctx_, kRoutineCategories, name);
    }

    // The act of `key`, asked of `find` the first time only.
    db::Param act(const std::string& key, const std::function<db::Param()>& find) {
        if (auto it = acts_.find(key); it != acts_.end())
            return it->second;
        // A null answer is cached as well, so an act that was missing or refused is not tried
        // again for later rows.
        return acts_[key] = find();
    }

    // The stored text, otherwise the one read registered; a refusal gives null, unlogged.
    db::Param registered(const db::Param& category, const LegalText& text) {
        if (db::Param id = findText(ctx_, category, text.number, text.year))
            return id;
        return insertText(ctx_, category, text).id;
    }

    RunContext& ctx() { return ctx_; }

  private:
    // Held by reference, so the context must outlive every resolver that shares this object.
    RunContext& ctx_;
    std::map<std::string, db::Param> categories_;
    std::map<std::string, db::Param> acts_;
};

// A null summary is replaced by one built from the key, such as "Decreto nº 12/2020". The movement
// is left-joined, so an act without one is still read, with a null date; limit 1 keeps a single
// row when several movements match.
const char* const kIpmAct =
    "select   mt.movdata AS dttextojuridico,    ct.tctdescricao as nmcategoriatextojuridico,   "
    "tj.txjnumero as nrtextojuridico,   tj.txjano as cdanotextojuridico,   case     when "
    "tj.txjementa is null then ct.tctdescricao||' nº '||tj.txjnumero||'/'||tj.txjano     else "
    "tj.txjementa   end as dsementa from    wlg.tbtextojuridico tj left join       "
    "wlg.tbcategoriatexto ct     on       ct.tctcodigo = tj.tctcodigo AND       ct.tcttipo = "
    "tj.tcttipo   left join     wlg.tbmovimentotexto mt   on     mt.txjcodigo = tj.txjcodigo "
    "and       mt.movtipo = 2 where   upper(trim(ct.tctdescricao)) = upper(trim($1)) and    "
    "tj.txjnumero = $2 and   tj.txjano = $3 and   tj.clicodigo = $4 limit 1 ";

// The category name is derived from the type code: 0 gives "Lei", 5 gives "Portaria", and a code
// not listed gives "Outros". The year comes from the act's date, so an act without a date has no
// year either.
const char* const kPublicaAct =
    "SELECT   fu.dt_fundamento AS dttextojuridico,   CASE     WHEN fu.tp_fundamento = 0 THEN "
    "'Lei'     WHEN fu.tp_fundamento = 1 THEN 'Decreto'     WHEN fu.tp_fundamento = 4 THEN "
    "'Ofício'     WHEN fu.tp_fundamento = 5 THEN 'Portaria'     WHEN fu.tp_fundamento = 6 THEN "
    "'Resolução'     WHEN fu.tp_fundamento = 7 THEN 'Outros'     ELSE 'Outros'   END AS "
    "nmcategoriatextojuridico,   fu.cd_fundamento AS nrtextojuridico,   extract(YEAR FROM "
    "fu.dt_fundamento) AS cdanotextojuridico,   ds_ementa AS dsementa FROM   fundamento fu "
    "WHERE   fu.id_fundamento = ? ";

}  // namespace

RowLookup CadastraTextoJuridicoIpm(std::string unitColumn, std::string categoryColumn,
                                   std::string yearColumn, std::string numberColumn,
                                   std::string column) {
    return RowLookup{
        std::move(column), [=](RunContext& ctx, bool&) -> RowResolver {
            auto routine = std::make_shared<Routine>(ctx);
            return [=](const SourceRow& row) -> db::Param {
                const std::string unit = Trim(row[unitColumn]);
                const std::string category = Trim(row[categoryColumn]);
                const std::string year = Trim(row[yearColumn]);
                const std::string number = Trim(row[numberColumn]);
                // The unit is not tested here: a blank one is bound as null, which matches no act
                // in the source, though a text already stored is still found.
                if (category.empty() || year.empty() || number.empty())
                    return std::nullopt;
                // The separator keeps different acts apart: year "2020" with number "15" and year
                // "20201" with number "5" would otherwise both end in "202015".
                const std::string key = unit + '\x1f' + category + '\x1f' + year + '\x1f' + number;
                return routine->act(key, [&]() -> db::Param {
                    const db::Param id = routine->category(category);
                    // The unit plays no part in this search, so an act cited by two units under
                    // the same category, number and year resolves to one stored text. A hit here
                    // also saves the source query.
                    if (db::Param found = findText(routine->ctx(), id, number, year))
                        return found;
                    std::optional<db::ResultSet> act = readAct(
                        routine->ctx(), kIpmAct, {category, number, year, ValorOuNull(unit)});
                    if (!act)
                        return std::nullopt;
                    const SourceRow read(*act, 0);
                    // Only the date and summary come from the source; category, number and year
                    // stay those of the row, so the new text is stored under the values just
                    // searched for.
                    return insertText(routine->ctx(), id,
                                      {FormataDataSql(read["dttextojuridico"]), category, number,
                                       year, read["dsementa"]})
                        .id;
                });
            };
        }};
}

RowLookup CadastraTextoJuridicoPublica(std::string basisColumn, std::string column) {
    return RowLookup{std::move(column), [=](RunContext& ctx, bool&) -> RowResolver {
                         auto routine = std::make_shared<Routine>(ctx);
                         return [=](const SourceRow& row) -> db::Param {
                             const std::string basis = Trim(row[basisColumn]);
                             if (basis.empty())
                                 return std::nullopt;
                             // The row carries nothing but the act's id, so category, number and
                             // year are known only after the source is read. Each distinct id
                             // therefore costs one source query, even when its text is already
                             // stored.
                             return routine->act(basis, [&]() -> db::Param {
                                 std::optional<db::ResultSet> act =
                                     readAct(routine->ctx(), kPublicaAct, {basis});
                                 if (!act)
                                     return std::nullopt;
                                 const SourceRow read(*act, 0);
                                 const LegalText text{FormataDataSql(read["dttextojuridico"]),
                                                      read["nmcategoriatextojuridico"],
                                                      read["nrtextojuridico"],
                                                      read["cdanotextojuridico"], read["dsementa"]};
                                 return routine->registered(routine->category(text.category), text);
                             });
                         };
                     }};
}

}  // namespace orvane::entities::legal
