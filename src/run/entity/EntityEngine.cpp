#include "run/entity/EntityEngine.h"

#include <optional>

#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "run/RunUi.h"
#include "run/entity/ClientSession.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"
#include "run/log/LogExecucao.h"

namespace orvane::run {
namespace {

const char* const kCrLf = "\r\n";

void clearCaptions(RunContext& ctx) {
    ctx.ui.setRowCaption("");
    ctx.ui.setItemCaption("");
}

void onSlot(db::Query& slot, const std::string& sql) {
    slot.close();
    slot.setSql(sql);
    slot.setParams({});
    slot.execSql();
}

// Inside the item's transaction a failed statement would abort everything after it, so the
// clearing of an item that loads after a failed clearing runs behind a savepoint.
bool clearPeriod(const Variant& v, RunContext& ctx) {
    db::Query& slot = ctx.dm.ZQryDestino02;
    const bool guarded =
        v.clearing->loadAfterFailure && ctx.session && ctx.session->inTransaction();
    if (guarded)
        onSlot(slot, "SAVEPOINT orvane_clearing");
    for (const SqlText& make : v.clearing->statements) {
        slot.close();
        slot.setSql(make(ctx.settings));
        slot.setParams({});
        try {
            slot.execSql();
        } catch (const db::DbError& e) {
            if (e.kind() == db::ErrorKind::Connect)
                throw;
            ctx.log.GravaLog(errorLine(v.clearing->prefix, e.what(), slot.sql(), {}));
            if (guarded) {
                onSlot(slot, "ROLLBACK TO SAVEPOINT orvane_clearing");
                onSlot(slot, "RELEASE SAVEPOINT orvane_clearing");
            }
            return false;
        }
    }
    if (guarded)
        onSlot(slot, "RELEASE SAVEPOINT orvane_clearing");
    return true;
}

std::string preFilteredQuery(const Variant& v, RunContext& ctx, std::string query) {
    db::Query& slot = ctx.dm.ZQryDestino02;
    slot.close();
    slot.setSql(v.preFilter->clientQuery(ctx.settings));
    slot.setParams({});
    slot.open();
    const db::ResultSet& present = slot.result();
    if (v.preFilter->condition) {
        std::string clause = v.preFilter->condition(present);
        slot.close();
        return query + clause;
    }
    std::vector<std::string> keys = columnValues(present, 0);
    slot.close();
    return query + v.preFilter->lead +
           preFilterCondition(v.preFilter->keyColumn, keys, v.preFilter->seed);
}

// Clearing, source query and rows, closing steps: false when one of them failed.
bool loadItem(const Variant& v, RunContext& ctx) {
    bool result = true;
    if (v.clearing && !clearPeriod(v, ctx)) {
        result = false;
        if (!v.clearing->loadAfterFailure)
            return false;
    }

    std::string query = v.query(ctx.settings);
    if (v.preFilter && ctx.settings.preFiltro) {
        ctx.ui.MostraAguarde("Aguarde, Pré-filtrando Dados...");
        query = preFilteredQuery(v, ctx, v.queryTail ? query + kCrLf : query);
    }
    if (v.queryTail)
        query += v.queryTail(ctx.settings);

    db::Query& source = v.empresa == 3 ? ctx.dm.AQryOrigem01 : ctx.dm.ZQryOrigem01;
    source.close();
    source.setSql(query);
    source.setParams({});
    source.open();
    if (v.preFilter)
        ctx.ui.FechaAguarde();

    const db::ResultSet* rows = &source.result();
    ctx.stats.read += static_cast<long long>(rows->rowCount());
    std::optional<db::ResultSet> reshaped;
    if (v.reshape) {
        reshaped = v.reshape(*rows, ctx.settings);
        rows = &*reshaped;
    }
    if (v.beforeRows)
        v.beforeRows(*rows, ctx);

    RowWriter writer{v.statement,  v.params, v.errorPrefix,       v.codeColumn, v.nameColumn,
                     v.rowCaption, {},       v.stopAtFirstFailure};
    if (!writeRows(*rows, writer, ctx, ctx.stats))
        result = false;
    if (v.after && !v.after(ctx))
        result = false;
    if (result && v.afterCleanLoad)
        v.afterCleanLoad(ctx);
    return result;
}

bool clears(const Variant& v) {
    if (v.clearing)
        return true;
    for (const Variant& stage : v.stages)
        if (clears(stage))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> columnValues(const db::ResultSet& rows, std::size_t column) {
    std::vector<std::string> values;
    values.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        values.emplace_back(rows.value(r, column));
    return values;
}

void openOnClient(RunContext& ctx, const std::string& sql) {
    db::Query& slot = ctx.dm.ZQryDestino01;
    slot.close();
    slot.setSql(sql);
    slot.setParams({});
    slot.open();
    slot.close();
}

void execOnClient(RunContext& ctx, const std::string& sql) {
    db::Query& slot = ctx.dm.ZQryDestino01;
    slot.close();
    slot.setSql(sql);
    slot.setParams({});
    slot.execSql();
}

bool runVariant(const Variant& v, RunContext& ctx) {
    ctx.ui.setItemCaption(v.caption);
    ctx.ui.setPartialGauge(0, 0, 0);
    ctx.ui.processEvents();

    if (v.switchDatabase) {
        db::Connection& source = ctx.dm.ZCnxOrigem;
        source.close();
        source.params().database =
            v.switchDatabase->empty() ? ctx.settings.database : *v.switchDatabase;
        source.open();
    }

    // On the fast path an item that clears its period replaces it in one transaction: a
    // failure anywhere leaves the period as it was. The measuring mode commits every
    // statement, the clearing included, on its own.
    std::optional<ClientSession> session;
    if (ctx.pipelined && ctx.dm.ZCnxDestino.backend().pipeline())
        session.emplace(ctx.dm.ZCnxDestino.backend(), clears(v));
    ctx.session = session ? &*session : nullptr;
    struct Detach {
        RunContext& ctx;
        ~Detach() { ctx.session = nullptr; }
    } detach{ctx};

    bool result = loadItem(v, ctx);
    for (const Variant& stage : v.stages) {
        if (!result && !stage.runsAfterFailure)
            continue;
        clearCaptions(ctx);
        ctx.ui.setItemCaption(stage.caption);
        ctx.ui.setPartialGauge(0, 0, 0);
        ctx.ui.processEvents();
        if (!loadItem(stage, ctx))
            result = false;
    }
    if (session)
        session->finish(result);
    clearCaptions(ctx);
    return result;
}

}  // namespace orvane::run
