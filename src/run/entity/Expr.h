#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/ResultSet.h"

namespace orvane::run {

struct RunSettings;

// Values found for a row after it was read (the per-row look-ups so far), seen as further
// columns of the row.
struct RowExtras {
    const std::vector<std::string>* names = nullptr;
    const std::vector<db::Param>* values = nullptr;
};

// The current row of a source result, read by column name (case-insensitive).
class SourceRow {
  public:
    SourceRow(const db::ResultSet& result, std::size_t row, const RunSettings* settings = nullptr,
              RowExtras extras = {})
        : result_(&result), row_(row), settings_(settings), extras_(extras) {}
    // The column's value as read: NULL reads as empty text. Throws DbError(Usage) for a column
    // the query does not deliver, so a typo in an entity fails loudly.
    std::string operator[](const std::string& column) const;
    bool isNull(const std::string& column) const;
    // The settings of the run that read the row; throws DbError(Usage) when there are none.
    const RunSettings& settings() const;

  private:
    int index(const std::string& column) const;
    const db::Param* extra(const std::string& column) const;
    const db::ResultSet* result_;
    std::size_t row_;
    const RunSettings* settings_;
    RowExtras extras_;
};

// A bound parameter computed from a source row; entity units compose them from the helpers.
using Expr = std::function<db::Param(const SourceRow&)>;

Expr col(std::string column);      // the text as read; NULL stays NULL
Expr colText(std::string column);  // the text as read, NULL as empty text
Expr text(std::string value);      // a fixed text, e.g. a configuration value read before the loop
Expr null();
Expr anoSincronizacao();  // the run's synchronization year (ANO_SINCRONIZACAO_CONTABIL)

Expr upper(Expr e);  // Windows-1252 upper-casing
Expr trim(Expr e);   // leading and trailing blanks removed
Expr FormataNumeroSql(Expr e);
Expr FormataDataSql(Expr e);
Expr ValorOuNull(Expr e);
Expr TextoOuNull(Expr e);

}  // namespace orvane::run
