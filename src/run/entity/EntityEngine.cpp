#include "run/entity/EntityEngine.h"

#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "run/RunUi.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"
#include "run/log/LogExecucao.h"

namespace orvane::run {
namespace {

const char* const kCrLf = "\r\n";

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n') {
            out += kCrLf;
        } else {
            out += text[i];
        }
    }
    return out;
}

void clearCaptions(RunContext& ctx) {
    ctx.ui.setRowCaption("");
    ctx.ui.setItemCaption("");
}

bool clearPeriod(const Variant& v, RunContext& ctx) {
    db::Query& slot = ctx.dm.ZQryDestino02;
    for (const SqlText& make : v.clearing->statements) {
        slot.close();
        slot.setSql(make(ctx.settings));
        slot.setParams({});
        try {
            slot.execSql();
        } catch (const db::DbError& e) {
            ctx.log.GravaLog(errorLine(v.clearing->prefix, e.what(), slot.sql(), {}));
            return false;
        }
    }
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

// Reads every outstanding pipelined result before the frame's locals go away, also when an
// error is on its way to the driver.
struct PipelineGuard {
    db::Pipeline* pipeline;
    ~PipelineGuard() {
        if (!pipeline)
            return;
        try {
            pipeline->drain();
        } catch (...) {
        }
    }
};

}  // namespace

std::vector<std::string> columnValues(const db::ResultSet& rows, std::size_t column) {
    std::vector<std::string> values;
    values.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        values.emplace_back(rows.value(r, column));
    return values;
}

bool isDuplicate(const std::string& message, const std::string& sqlState) {
    return message.find("duplicar") != std::string::npos ||
           message.find("duplicate") != std::string::npos || sqlState == "23505";
}

std::string errorLine(const std::string& prefix, const std::string& message,
                      const std::string& statement, const db::Params& params) {
    std::string line = prefix + message + " Sql:" + withCrLf(statement) + kCrLf;
    if (!params.empty()) {
        line += "Parâmetros: ";
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (i)
                line += ", ";
            line += params[i] ? QuotedStr(*params[i]) : std::string("NULL");
        }
        line += kCrLf;
    }
    return line;
}

bool writeRows(const db::ResultSet& rows, const RowWriter& w, RunContext& ctx, ItemStats& stats) {
    bool result = true;
    const auto total = static_cast<long long>(rows.rowCount());
    ctx.ui.setPartialGauge(0, total, 0);

    db::Query& target = ctx.dm.ZQryDestino01;
    target.close();
    db::Pipeline* pipeline = ctx.pipelined ? ctx.dm.ZCnxDestino.backend().pipeline() : nullptr;
    PipelineGuard guard{pipeline};

    auto outcome = [&ctx, &w, &stats, &result](bool ok, const std::string& message,
                                               const std::string& sqlState,
                                               const db::Params& params) {
        if (ok) {
            ++stats.inserted;
        } else if (isDuplicate(message, sqlState)) {
            ++stats.present;
        } else {
            ++stats.failed;
            result = false;
            ctx.log.GravaLog(errorLine(w.errorPrefix, message, w.statement, params));
        }
    };

    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        SourceRow row(rows, r, &ctx.settings);
        std::string caption;
        if (w.rowCaption) {
            caption = w.rowCaption(row);
        } else {
            caption = row[w.codeColumn];
            if (!w.nameColumn.empty())
                caption += " - " + row[w.nameColumn];
        }
        ctx.ui.setRowCaption(caption);
        ctx.ui.processEvents();

        if (!w.skip || !w.skip(row)) {
            db::Params params;
            params.reserve(w.params.size());
            for (const Expr& e : w.params)
                params.push_back(e(row));

            if (pipeline) {
                pipeline->submit(w.statement, params,
                                 [outcome, params](const db::StatementOutcome& o) {
                                     outcome(o.ok, o.error, o.sqlState, params);
                                 });
            } else {
                target.close();
                target.setSql(w.statement);
                target.setParams(params);
                try {
                    target.execSql();
                    outcome(true, {}, {}, params);
                } catch (const db::DbError& e) {
                    outcome(false, e.what(), e.sqlState(), params);
                }
            }
        }
        ctx.ui.setPartialGauge(0, total, static_cast<long long>(r) + 1);
        ctx.ui.processEvents();
    }
    if (pipeline)
        pipeline->drain();
    guard.pipeline = nullptr;
    return result;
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
    bool result = true;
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

    if (v.clearing && !clearPeriod(v, ctx)) {
        clearCaptions(ctx);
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

    const db::ResultSet& rows = source.result();
    ctx.stats.read += static_cast<long long>(rows.rowCount());

    RowWriter writer{v.statement,  v.params, v.errorPrefix, v.codeColumn, v.nameColumn,
                     v.rowCaption, {}};
    if (!writeRows(rows, writer, ctx, ctx.stats))
        result = false;

    if (v.after && !v.after(ctx))
        result = false;
    clearCaptions(ctx);
    return result;
}

}  // namespace orvane::run
