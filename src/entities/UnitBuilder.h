#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::entities {

// The parts every variant of one unit shares; a variant adds its ID_EMPRESA and source query,
// then sets whatever else is its own (switch, pre-filter, tail, other parameters).
struct UnitParts {  // a part left out stays empty
    std::string caption{};
    std::string errorPrefix{};
    std::string statement{};
    std::vector<run::Expr> params{};
    std::string codeColumn{};
    std::string nameColumn{};
    std::function<std::string(const run::SourceRow&)> rowCaption{};
    std::function<bool(run::RunContext&)> after{};

    run::Variant variant(int empresa, run::SqlText query) const;
};

// The managing unit whose code is parameter $codeParam, as a scalar sub-select: null when the
// unit is not registered.
std::string managingUnitId(int codeParam);

// A variant the source system does not offer: shows the item's caption, logs `line` and
// succeeds, touching nothing.
run::Variant logOnlyVariant(int empresa, std::string caption, std::string line);

// The insert into a client table kept per year, its id the next free one:
// (id, cdanoexercicio, columns...) with the year as $1 and the columns as $2.. in order, then
// the fixed columns with their SQL values (e.g. idusuariolog 1).
std::string yearInsert(const std::string& table, const std::string& idColumn,
                       const std::vector<std::string>& columns,
                       const std::vector<std::pair<std::string, std::string>>& fixed = {});

// A text that does not depend on the settings, e.g. a query tail.
run::SqlText fixedText(std::string text);

// The codes the client table already holds for the run's year, read by a pre-filter.
run::SqlText storedCodesOfYear(const std::string& table, const std::string& codeColumn);

// A code/name table of the year (functions, sub-functions): the year, the code, the name
// trimmed and upper-cased; the row caption is code " - " name.
UnitParts codeNameOfYear(std::string caption, std::string errorPrefix, const std::string& table,
                         const std::string& idColumn, const std::string& codeColumn,
                         const std::string& nameColumn);

}  // namespace orvane::entities
