#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "run/entity/Entity.h"

namespace orvane::entities::legal {

// The client database's legal texts (shglobal.tbtextojuridico): laws, decrees and other acts
// found by category, number and year, and registered when missing. Every caller that registers
// a legal text (the budget alteration acts, the legal texts item, the funded debt) goes through
// here with its own forms.

// How a caller matches category names and what an unknown category becomes.
struct CategoryForm {
    // Applied to both sides of the comparison, "?" standing for the name: "upper(clear(?))".
    std::string match;
    // The category id of a name the view does not hold; none: null.
    std::optional<std::string> fallback;
};

// One text as the caller read it. A blank number or year is the caller's to decide on.
struct LegalText {
    db::Param date;  // already in the form the client takes (FormataDataSql)
    std::string category;
    std::string number;
    std::string year;
    std::string summary;  // as read; cleaned before the insert
};

// What registering one text came to: its id (null when it has none) and, when the insert was
// refused other than as a duplicate, the server's message with the statement and its values.
struct Registration {
    db::Param id;
    bool refused = false;
    std::string message;
    std::string sql;
    db::Params params;
};

// The category id of a name in shglobal.vwcategoriatextojuridico, or the form's fallback.
db::Param categoryId(run::RunContext& ctx, const CategoryForm& form, const std::string& name);

// The id of the text of this category, number and year, std::nullopt when there is none. A
// blank year finds the text stored without one, so such a text is registered only once.
db::Param findText(run::RunContext& ctx, const db::Param& category, const std::string& number,
                   const std::string& year);

// The markup a summary loses before it is stored: every occurrence of each, in this order
// (words a non-breaking-space entity joined stay joined). The full list is IPM's and the
// register routines'; Betha Sapo's sources lose only paragraphs and the entity.
extern const std::vector<std::string> kSummaryMarkup;
extern const std::vector<std::string> kParagraphMarkup;

// A summary without `markup`, then trimmed of blanks and control characters.
std::string cleanSummary(std::string summary,
                         const std::vector<std::string>& markup = kSummaryMarkup);

// The insert of a new text ($1 the drawn id, then date, category, number, year and summary,
// stored through ucword) and the draw of its id (column next_id).
extern const char* const kTextInsert;
extern const char* const kNextTextId;

// The text's id, registering it when missing: an id drawn from shglobal.sqidtextojuridico, the
// summary cleaned and stored through ucword. The drawn id is used only when its insert went in:
// after a duplicate the text is looked up again, after any other refusal the id is null.
Registration registerText(run::RunContext& ctx, const CategoryForm& form, const LegalText& text);

// Registers a text not found under this category: the insert of registerText on its own.
Registration insertText(run::RunContext& ctx, const db::Param& category, const LegalText& text);

// The routines a unit lists as look-ups to cite an act of its source row: the act's id as the
// column `column`, null when the row names none. Categories are matched in
// shglobal.vwcategoriatextojuridico upper-cased, trimmed and without accents, an unknown one
// taking 27; a text already stored is used as it is, otherwise it is read from the source's
// second query with the row's values bound and registered, a blank publication date as null. A
// refused insert gives null and is not logged; the item's result does not change. Within an
// item each act is asked for once.

// IPM: the act of a managing unit by category name, year and number, each trimmed. Rows whose
// category, year or number is blank get null without a call. An act the source does not hold
// gives null.
run::RowLookup CadastraTextoJuridicoIpm(std::string unitColumn, std::string categoryColumn,
                                        std::string yearColumn, std::string numberColumn,
                                        std::string column = "idtextojuridico");

// e-Pública: the act of a legal-basis id (fundamento.id_fundamento), trimmed; a blank id gets
// null without a call, an id the source does not hold gives null.
run::RowLookup CadastraTextoJuridicoPublica(std::string basisColumn,
                                            std::string column = "idtextojuridico");

}  // namespace orvane::entities::legal
