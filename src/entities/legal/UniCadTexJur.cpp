#include "entities/legal/UniCadTexJur.h"

#include "run/entity/ClientCalls.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::entities::legal {

using namespace orvane::run;

namespace {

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

const char* const kInsert =
    "INSERT INTO shglobal.tbtextojuridico (idtextojuridico, dttextojuridico, "
    "idcategoriatextojuridico, nrtextojuridico, cdanotextojuridico, dsementa, nmanexo, "
    "flsincronizacao, idusuariolog) VALUES ($1, $2, $3, $4, $5, ucword($6), null, 'S', 1)";

}  // namespace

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
    return clientValue(ctx,
                       "SELECT idtextojuridico FROM shglobal.tbtextojuridico WHERE "
                       "idcategoriatextojuridico = $1 AND nrtextojuridico = $2 AND "
                       "cdanotextojuridico IS NOT DISTINCT FROM $3::integer",
                       {category, number, ValorOuNull(year)});
}

std::string cleanSummary(std::string summary) {
    for (const char* tag :
         {"<p>", "</p>", "<strong>", "</strong>", "<span>", "</span>", "&nbsp;"}) {
        const std::string t = tag;
        for (std::size_t at; (at = summary.find(t)) != std::string::npos;)
            summary.erase(at, t.size());
    }
    const char* const blanks = " \t\r\n";
    const std::size_t first = summary.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return summary.substr(first, summary.find_last_not_of(blanks) - first + 1);
}

Registration registerText(RunContext& ctx, const CategoryForm& form, const LegalText& text) {
    Registration out;
    const db::Param category = categoryId(ctx, form, text.category);
    out.id = findText(ctx, category, text.number, text.year);
    if (out.id)
        return out;
    DrawnInsert d = insertUnderDrawnId(
        ctx, "(select nextval('shglobal.sqidtextojuridico') as next_id)", kInsert,
        {text.date, category, text.number, ValorOuNull(text.year), cleanSummary(text.summary)},
        [&] { return findText(ctx, category, text.number, text.year); });
    out.id = d.id;
    out.sql = kInsert;
    out.params = std::move(d.params);
    out.refused = !d.outcome.ok && !d.outcome.duplicate;
    out.message = d.outcome.message;
    return out;
}

}  // namespace orvane::entities::legal
