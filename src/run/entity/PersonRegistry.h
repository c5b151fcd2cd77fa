#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// The client database's registry of persons (shglobal.tbpessoa) and their cities
// (shglobal.tbcidade), shared by every item that points at a person: it finds a person by
// document number and registers the missing ones from the source, never updating a person.
// Each use (a payable's creditor, a funded-debt creditor, an employee, a procurement winner)
// configures the one resolver below with its own look-up form, source of details, city rule,
// column mapping, messages and failure effect.
//
// An id drawn from a sequence is used only when its insert went in: after a refusal as a
// duplicate the row is looked up again, after any other refusal the id is null.

// A column of the new person taken from the details row; `sql` is its value in the insert with
// "?" standing for the bound parameter (e.g. "ucword(?)").
struct PersonColumn {
    std::string column;
    Expr value;
    std::string sql = "?";
};

// When and how a new person's city is found or created.
struct CityUse {
    Expr name;   // from the details row
    Expr state;  // the state's two-letter abbreviation
    // The city is looked for only when this holds; otherwise the person has no city.
    std::function<bool(const SourceRow& details)> needed;
    std::string lookupSql;  // $1 the name, $2 the state: idcidade
    std::string insertSql;  // $1 the drawn id, $2 the state, $3 the name
    std::string prefix;     // message of a refused city insert
};

// A second source query that reads the person's details when the registry lacks the document.
struct DetailsQuery {
    std::string sql;  // the source's own placeholders
    std::function<db::Params(const SourceRow& row, const std::string& document)> params;
    bool odbc = false;  // AQryOrigem02 (Betha Sapo) instead of ZQryOrigem02
};

struct PersonUse {
    // The document looked up, from the caller's row (or from the details row when
    // `detailsFirst`). A blank document gives a null person without any statement.
    std::function<std::string(const SourceRow&)> document;
    // Only when this holds on the caller's row is the person looked for; otherwise null, no
    // statement (a row that names no supplier).
    std::function<bool(const SourceRow&)> needed{};
    std::string lookupSql;  // $1 the document: idpessoa
    // No query: the caller's own row holds the details.
    std::optional<DetailsQuery> details;
    // The details are read before the look-up, which then uses their document (the e-Pública
    // supplier read by id).
    bool detailsFirst = false;
    std::optional<CityUse> city;
    // All 22 columns of the registry, those not in `columns` as empty text; otherwise only
    // `columns` with the id and idusuariolog.
    bool fullForm = true;
    std::vector<PersonColumn> columns;  // in the registry's column order
    std::string nextIdSql;              // "(select nextval('shglobal.sqidpessoa') as nextid)"
    std::string cityNextIdSql = "(select nextval('shglobal.sqidcidade') as nextid)";
    std::string prefix;      // message of a refused person insert
    bool failsItem = false;  // a refused insert (city or person) fails the caller's item
};

// The resolver of one item: the caller's row in, the person's id out (null when there is
// none). Within the item, documents and cities already answered are served from memory.
class PersonRegistry {
  public:
    PersonRegistry(const PersonUse& use, RunContext& ctx) : use_(use), ctx_(ctx) {}
    db::Param resolve(const SourceRow& row);
    bool failed() const { return failed_; }

  private:
    db::Param findPerson(const std::string& document);
    db::Param register_(const SourceRow& details, const std::string& document);
    db::Param cityOf(const SourceRow& details);
    void refused(const std::string& prefix, const std::string& message, const std::string& sql,
                 const db::Params& params);

    const PersonUse& use_;
    RunContext& ctx_;
    bool failed_ = false;
    std::map<std::string, db::Param> persons_;  // document -> id
    std::map<std::string, db::Param> cities_;   // name, state -> id
};

// The look-up an entity adds to a variant: the person's id as the column `column`.
RowLookup personLookup(PersonUse use, std::string column = "idpessoa");

// The registry's columns in the order of the full-form insert.
const std::vector<std::string>& personColumns();

// The insert of a new person for a use: $1 the id, $2 the city (full form), then the use's
// columns in order.
std::string personInsert(const PersonUse& use);

}  // namespace orvane::run
