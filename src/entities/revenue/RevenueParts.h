#pragma once

#include <string>

#include "entities/UnitBuilder.h"
#include "run/entity/Entity.h"

namespace orvane::entities {

// Pieces the revenue budget, collection and alteration units share.

// The client database's view of budgeted and collected revenue, refreshed after the budget and
// the collection; run after the item's transaction (Variant::afterItem).
void refreshRevenueView(run::RunContext& ctx);

// e-Pública: the year's accounts receive postings exactly when the view lists them.
void setPostingFlagsFromView(run::RunContext& ctx);

// Scalar sub-selects of the ids the revenue tables refer to, each code its own parameter:
// the account of the year ($y, $c), the resource link of the year ($y, $l); the managing unit
// is managingUnitId of UnitBuilder.h.
std::string accountId(int yearParam, int codeParam);
std::string resourceLinkId(int yearParam, int codeParam);

// Elotech revenue codes after the leading 4 or 9: the raw code on Oracle, otherwise blanks
// removed and right-padded with zeros to 18 characters. `column` is e.g. "rc.receita".
std::string elotechAccount(const run::RunSettings& s, const std::string& column);

// Row caption of the revenue items: account " - " link "(" amount ")".
std::string accountLinkAmount(const run::SourceRow& row, const std::string& account,
                              const std::string& link, const std::string& amount);

// An amount of the row in cents; a value that is no amount of whole cents throws DbError
// naming the column, so the item fails loudly rather than writing a wrong figure.
long long rowCents(const run::SourceRow& row, const std::string& column);

}  // namespace orvane::entities
