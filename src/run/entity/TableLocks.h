#pragma once

#include <string>
#include <vector>

#include "run/entity/Entity.h"

namespace orvane::run {

// The table a clearing statement deletes from ("DELETE FROM schema.table ..."), as written;
// empty for a statement of another kind.
std::string clearedTable(const std::string& sql);

// The tables the clearing deletes from, each once, in name order.
std::vector<std::string> clearedTables(const Clearing& clearing, const RunSettings& settings);

// Inside the item's transaction, before its clearing: every table the clearing deletes from is
// locked SHARE ROW EXCLUSIVE until the transaction ends, so another writer waits instead of
// interleaving its rows with the reload (readers go on). Tables in name order, so two
// clearings of the same tables never wait on each other. Nothing outside a transaction (the
// measuring mode). A refused lock throws DbError naming the table, with the server's message: the
// transaction is unusable.
void lockClearedTables(const Clearing& clearing, RunContext& ctx);

// One table locked the same way inside the item's transaction; `purpose` ends the failure's
// first sentence ("para a sua limpeza").
void lockTable(const std::string& table, const std::string& purpose, RunContext& ctx);

}  // namespace orvane::run
