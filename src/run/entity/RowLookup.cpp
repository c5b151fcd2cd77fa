#include "run/entity/RowLookup.h"

#include "run/RunUi.h"

namespace orvane::run {

db::ResultSet withLookups(const db::ResultSet& rows, const std::vector<RowLookup>& lookups,
                          RunContext& ctx, bool& failed) {
    std::vector<RowResolver> resolvers;
    for (const RowLookup& l : lookups)
        resolvers.push_back(l.begin(ctx, failed));

    db::ResultSet out;
    out.columns = rows.columns;
    for (const RowLookup& l : lookups)
        if (!l.column.empty())
            out.columns.push_back(l.column);
    out.reserveRows(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        SourceRow row(rows, r, &ctx.settings);
        std::vector<std::string> values = rows.row(r);
        std::vector<bool> nulls = rows.rowNulls(r);
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            db::Param value = resolvers[i](row);
            if (lookups[i].column.empty())
                continue;
            values.push_back(value.value_or(""));
            nulls.push_back(!value);
        }
        out.addRow(values, nulls);
        ctx.ui.processEvents();
    }
    out.finish();
    return out;
}

}  // namespace orvane::run
