/*
 * Finds the largest id in use and the unique indexes covering the id column, so that a pass can
 * number its rows itself. The lock comes before the maximum is read, otherwise another session
 * could add a higher id in between.
 */
#include "run/entity/IdBase.h"

#include <string>

#include "db/Backend.h"
#include "db/ProDatConexa.h"
#include "run/entity/ClientSession.h"
#include "run/entity/TableLocks.h"

namespace orvane::run {

IdBase readIdBase(const DrawnIds& ids, RunContext& ctx) {
    db::Backend& client = ctx.dm.ZCnxDestino.backend();
    if (ctx.session && ctx.session->inTransaction())
        lockTable(ids.table, "para numerar as suas linhas", ctx);
    IdBase base;
    // The table and column are the program's own names, never a source value.
    const db::ResultSet largest =
        client.query("SELECT coalesce(max(" + ids.column + "), 0) FROM " + ids.table, {});
    base.largest = std::stoll(std::string(largest.value(0, 0)));
    // An index counts when the column is any one of its columns, so primary keys and composite
    // unique indexes are listed as well.
    const db::ResultSet keys = client.query(
        "SELECT i.relname FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN "
        "pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = ANY (x.indkey::int2[]) "
        "WHERE x.indrelid = $1::regclass AND x.indisunique AND a.attname = $2",
        {ids.table, ids.column});
    for (std::size_t r = 0; r < keys.rowCount(); ++r)
        base.keys.emplace_back(keys.value(r, 0));
    return base;
}

}  // namespace orvane::run
