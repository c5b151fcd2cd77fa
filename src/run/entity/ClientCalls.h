#pragma once

#include <functional>
#include <string>

#include "db/Backend.h"
#include "db/ResultSet.h"
#include "run/entity/Entity.h"

namespace orvane::run {

// Single client statements outside the row pipeline: the look-ups and side writes made for one
// source row before the rows are written (persons, cities, links offered). They run on the
// item's client session, so they share its transaction and its durable commit; in the measuring
// mode they go through the client query slots.

// A look-up (ZQryDestino01): its rows. Errors are not caught: they reach the driver.
db::ResultSet clientLookup(RunContext& ctx, const std::string& sql, const db::Params& params);

// The first column of the first row of a look-up, std::nullopt when there is no row.
db::Param clientValue(RunContext& ctx, const std::string& sql, const db::Params& params = {});

struct WriteOutcome {
    bool ok = false;
    bool duplicate = false;  // refused by a unique key: the row is already there
    std::string message;     // the server's message when not ok
};

// A write (ZQryDestino02) that may be refused without harming the item: inside the item's
// transaction it goes behind a savepoint, so a refusal leaves the transaction usable. A lost
// connection still throws.
WriteOutcome clientWrite(RunContext& ctx, const std::string& sql, const db::Params& params);

// A record inserted under an id drawn first ($1 of `insertSql`, `values` after it). The drawn
// id stands only when the insert went in: after a refusal as a duplicate `lookAgain` finds the
// stored record, after any other refusal the id is null (the caller logs `outcome.message`).
struct DrawnInsert {
    db::Param id;
    WriteOutcome outcome;
    db::Params params;  // the insert's, drawn id first
};
DrawnInsert insertUnderDrawnId(RunContext& ctx, const std::string& nextIdSql,
                               const std::string& insertSql, db::Params values,
                               const std::function<db::Param()>& lookAgain);

}  // namespace orvane::run
