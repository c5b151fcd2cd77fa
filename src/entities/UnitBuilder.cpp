/*
 * Builds the shared pieces of entity units: the insert SQL for client tables kept per year, the
 * parameters that go with it, and query texts worked out from the run's settings. codeNameOfYear
 * fills a UnitParts through yearInsert, and variant() then copies it for one ID_EMPRESA and adds
 * that source's query. Placeholders and params match by position alone, so the two must change
 * together.
 */
#include "entities/UnitBuilder.h"

namespace orvane::entities {

using namespace orvane::run;

Variant UnitParts::variant(int empresa, SqlText query) const {
    Variant v;
    v.empresa = empresa;
    v.caption = caption;
    v.errorPrefix = errorPrefix;
    v.query = std::move(query);
    v.statement = statement;
    v.params = params;
    v.codeColumn = codeColumn;
    v.nameColumn = nameColumn;
    v.rowCaption = rowCaption;
    v.after = after;
    return v;
}

std::string managingUnitId(int codeParam) {
    return "(SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = $" +
           std::to_string(codeParam) + ")";
}

Variant logOnlyVariant(int empresa, std::string caption, std::string line) {
    Variant v;
    v.empresa = empresa;
    v.caption = std::move(caption);
    v.logOnly = std::move(line);
    return v;
}

std::string yearInsert(const std::string& table, const std::string& idColumn,
                       const std::vector<std::string>& columns,
                       const std::vector<std::pair<std::string, std::string>>& fixed) {
    std::string names;
    std::string values = "$1";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += ", " + columns[i];
        // The year holds $1, so the columns start at $2: two columns give "$1, $2, $3".
        values += ", $" + std::to_string(i + 2);
    }
    for (const auto& [column, value] : fixed) {
        // Fixed values are spliced in as SQL and take no placeholder, so a text value must bring
        // its own quotes.
        names += ", " + column;
        values += ", " + value;
    }
    // The id is worked out inside the insert itself: a highest id of 41 gives 42, and an empty
    // table gives 1 through coalesce.
    return "INSERT INTO shcontabil." + table + " (" + idColumn + ", cdanoexercicio" + names +
           ") VALUES ((select coalesce(max(" + idColumn + ")+1,1) from shcontabil." + table +
           "), " + values + ")";
}

SqlText fixedText(std::string text) {
    return [text = std::move(text)](const RunSettings&) { return text; };
}

SqlText storedCodesOfYear(const std::string& table, const std::string& codeColumn) {
    // Captures copies, because the text is built later, when the caller's strings may be gone.
    return [table, codeColumn](const RunSettings& s) {
        return "SELECT " + codeColumn + " FROM shcontabil." + table +
               " WHERE cdanoexercicio = " + s.ano + " ORDER BY 1;";
    };
}

UnitParts codeNameOfYear(std::string caption, std::string errorPrefix, const std::string& table,
                         const std::string& idColumn, const std::string& codeColumn,
                         const std::string& nameColumn) {
    UnitParts parts;
    parts.caption = std::move(caption);
    parts.errorPrefix = std::move(errorPrefix);
    parts.statement = yearInsert(table, idColumn, {codeColumn, nameColumn});
    // Written under the configured year whatever year the source row belongs to.
    parts.params = {anoSincronizacao(), colText(codeColumn), upper(trim(colText(nameColumn)))};
    parts.codeColumn = codeColumn;
    parts.nameColumn = nameColumn;
    return parts;
}

}  // namespace orvane::entities
