#include "run/entity/RowWriter.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

#include "db/DbError.h"
#include "db/LockWait.h"
#include "db/ProDatConexa.h"
#include "db/StopRequest.h"
#include "run/RunUi.h"
#include "run/entity/ClientSession.h"
#include "run/entity/IdBase.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/log/ControlEscape.h"
#include "run/log/LogExecucao.h"

namespace orvane::run {
namespace {

const char* const kCrLf = "\r\n";
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += kCrLf;
        else
            out += c;
    }
    return out;
}

// Final outcomes of rows, counted and logged once each, and the row caption and gauge as rows
// are first offered.
class Tally {
  public:
    Tally(const db::ResultSet& rows, const RowWriter& w, RunContext& ctx, ItemStats& stats)
        : rows_(rows), w_(w), ctx_(ctx), stats_(stats) {
        ctx_.ui.setPartialGauge(0, total(), 0);
    }

    long long total() const { return static_cast<long long>(rows_.rowCount()); }
    bool result() const { return result_; }

    // Shows row `r` and tells whether it gets a statement at all.
    bool offer(std::size_t r) {
        SourceRow row(rows_, r, &ctx_.settings);
        std::string caption;
        if (w_.rowCaption) {
            caption = w_.rowCaption(row);
        } else {
            caption = row[w_.codeColumn];
            if (!w_.nameColumn.empty())
                caption += " - " + row[w_.nameColumn];
        }
        ctx_.ui.setRowCaption(caption);
        ctx_.ui.processEvents();
        if (w_.stored && w_.stored(row)) {
            ++stats_.present;
            return false;
        }
        return !w_.skip || !w_.skip(row);
    }
    void offered(std::size_t r) {
        ctx_.ui.setPartialGauge(0, total(), static_cast<long long>(r) + 1);
        ctx_.ui.processEvents();
    }

    // Ids drawn from here on: row r binds largest + r + 1.
    void drawIds(IdBase base) { ids_ = std::move(base); }

    db::Params params(std::size_t r) const {
        SourceRow row(rows_, r, &ctx_.settings);
        db::Params params;
        params.reserve(w_.params.size() + 1);
        for (const Expr& e : w_.params)
            params.push_back(e(row));
        if (w_.drawnIds)
            params.push_back(std::to_string(ids_.largest + static_cast<long long>(r) + 1));
        return params;
    }

    void inserted(long long count = 1) { stats_.inserted += count; }
    // A row that gave up waiting for a lock ends the item: every later row would wait as long
    // again. The line names the table the statement writes.
    static bool endsItem(const db::StatementOutcome& o) {
        return o.sqlState == db::kLockNotAvailable;
    }
    std::string lockWait(const db::StatementOutcome& o) const {
        return db::lockWaitMessage(o.error, w_.statement,
                                   ctx_.dm.ZCnxDestino.params().lockTimeoutSeconds);
    }
    // A refused row: present when the server says it is already there, otherwise logged with
    // its values. Returns true for a real failure.
    bool refused(const std::string& message, const std::string& sqlState,
                 const std::string& constraint, const db::Params& params) {
        if (isDuplicate(message, sqlState, constraint, ids_.keys)) {
            ++stats_.present;
            return false;
        }
        ++stats_.failed;
        result_ = false;
        ctx_.log.GravaLog(errorLine(w_.errorPrefix, message, w_.statement, params));
        return true;
    }

  private:
    const db::ResultSet& rows_;
    const RowWriter& w_;
    RunContext& ctx_;
    ItemStats& stats_;
    IdBase ids_;
    bool result_ = true;
};

// The measuring mode: one unprepared statement at a time, each its own durable commit.
bool writeOneByOne(const db::ResultSet& rows, const RowWriter& w, RunContext& ctx, Tally& tally) {
    db::Query& target = ctx.dm.ZQryDestino01;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        db::throwIfStopped();
        if (tally.offer(r)) {
            const db::Params params = tally.params(r);
            target.close();
            target.setSql(w.statement);
            target.setParams(params);
            try {
                target.execSql();
                tally.inserted();
            } catch (const db::DbError& e) {
                if (e.kind() == db::ErrorKind::Connect || e.sqlState() == db::kLockNotAvailable)
                    throw;  // nothing more gets through: the item ends here
                if (tally.refused(e.what(), e.sqlState(), e.constraint(), params) &&
                    w.stopAtFirstFailure)
                    return false;
            }
        }
        tally.offered(r);
    }
    return tally.result();
}

// Rows outside a transaction: each row its own commit, pipelined, one outcome per row.
void writeEachCommitted(const db::ResultSet& rows, db::Pipeline& pipeline, const std::string& name,
                        Tally& tally) {
    std::string lost;
    for (std::size_t r = 0; r < rows.rowCount() && lost.empty() && !db::stopRequested(); ++r) {
        if (tally.offer(r)) {
            auto params = std::make_shared<const db::Params>(tally.params(r));
            pipeline.submitPrepared(
                name, *params, [&tally, &lost, params](const db::StatementOutcome& o) {
                    if (o.ok)
                        tally.inserted();
                    else if (o.connectionLost)
                        lost = o.error;
                    else if (Tally::endsItem(o))
                        lost = tally.lockWait(o);
                    else
                        tally.refused(o.error, o.sqlState, o.constraint, *params);
                });
        }
        tally.offered(r);
    }
    pipeline.drain();
    if (!lost.empty())
        throw db::DbError(db::ErrorKind::Connect, lost);
    db::throwIfStopped();
}

// Rows inside a transaction. A failed statement aborts the whole transaction, so rows go in
// windows, each behind a savepoint: a clean window is released into the transaction; on a
// failure the window is rolled back, the failing row takes its outcome, the rows before it are
// replayed as one window and the rest follow in windows that start small again. One savepoint
// per row would be simpler, but the server keeps only 64 subtransactions of a running
// transaction in shared memory and past that every session pays; windows that double up to a
// size scaled to the row count keep a clean pass well under that.
class WindowedWrite {
  public:
    WindowedWrite(const db::ResultSet& rows, const RowWriter& w, db::Backend& client,
                  const std::string& name, Tally& tally)
        : rows_(rows),
          w_(w),
          client_(client),
          pipeline_(*client.pipeline()),
          name_(name),
          tally_(tally),
          largest_(std::max<std::size_t>(kLargestWindow, rows.rowCount() / kCleanWindows + 1)) {}

    void run() {
        for (;;) {
            if (!broken_ && moreRows()) {
                submitWindow();
                continue;
            }
            pipeline_.drain();
            popReleased();
            if (!lost_.empty())
                throw db::DbError(db::ErrorKind::Connect, lost_);
            db::throwIfStopped();
            if (!broken_)
                return;
            recover();
        }
    }

  private:
    static constexpr std::size_t kFirstWindow = 64;
    static constexpr std::size_t kLargestWindow = 4096;
    static constexpr std::size_t kCleanWindows = 32;

    struct Window {
        std::vector<std::size_t> rows;
        std::size_t failAt = kNone;  // index in `rows` of the row that failed first
        db::StatementOutcome failure;
        db::Params failParams;
        bool released = false;
    };

    bool moreRows() const {
        // A stop request lets the rows in flight come back before the item ends.
        return !db::stopRequested() &&
               (!replay_.empty() || (!stopped_ && next_ < rows_.rowCount()));
    }

    // The next row to send: replays first, then fresh rows (shown as they are offered).
    bool takeRow(std::size_t& r) {
        if (!replay_.empty()) {
            r = replay_.front();
            replay_.pop_front();
            return true;
        }
        while (!stopped_ && next_ < rows_.rowCount()) {
            r = next_++;
            const bool send = tally_.offer(r);
            tally_.offered(r);
            if (send)
                return true;
        }
        return false;
    }

    void submitWindow() {
        std::size_t r;
        if (!takeRow(r))
            return;
        Window& win = inflight_.emplace_back();
        pipeline_.submit("SAVEPOINT orvane_rows", {}, [this, &win](const db::StatementOutcome& o) {
            if (!o.ok)
                failed(win, kNone, o, {});
        });
        const std::size_t limit = knownGood_ ? knownGood_ : size_;
        knownGood_ = 0;
        for (;;) {
            auto params = std::make_shared<const db::Params>(tally_.params(r));
            const std::size_t index = win.rows.size();
            win.rows.push_back(r);
            pipeline_.submitPrepared(name_, *params,
                                     [this, &win, index, params](const db::StatementOutcome& o) {
                                         if (!o.ok)
                                             failed(win, index, o, *params);
                                     });
            if (broken_ || win.rows.size() >= limit || !takeRow(r))
                break;
        }
        pipeline_.submit("RELEASE SAVEPOINT orvane_rows", {},
                         [this, &win](const db::StatementOutcome& o) {
                             if (!o.ok)
                                 return failed(win, kNone, o, {});
                             win.released = true;
                             tally_.inserted(static_cast<long long>(win.rows.size()));
                             size_ = std::min(size_ * 2, largest_);
                         });
        popReleased();
    }

    void failed(Window& win, std::size_t index, const db::StatementOutcome& o,
                const db::Params& params) {
        if (o.connectionLost && lost_.empty())
            lost_ = o.error;
        if (Tally::endsItem(o) && lost_.empty())
            lost_ = tally_.lockWait(o);
        if (broken_)
            return;  // what follows the first failure fails because of it
        broken_ = true;
        win.failAt = index;
        win.failure = o;
        win.failParams = params;
    }

    void popReleased() {
        while (!inflight_.empty() && inflight_.front().released)
            inflight_.pop_front();
    }

    void recover() {
        Window& failedWindow = inflight_.front();
        if (failedWindow.failAt == kNone)
            throw db::DbError(db::ErrorKind::Statement, failedWindow.failure.error,
                              failedWindow.failure.sqlState);
        client_.execute("ROLLBACK TO SAVEPOINT orvane_rows", {});
        client_.execute("RELEASE SAVEPOINT orvane_rows", {});

        const std::vector<std::size_t>& sent = failedWindow.rows;
        const db::StatementOutcome& failure = failedWindow.failure;
        const bool stop = tally_.refused(failure.error, failure.sqlState, failure.constraint,
                                         failedWindow.failParams) &&
                          w_.stopAtFirstFailure;
        std::deque<std::size_t> again(sent.begin(), sent.begin() + failedWindow.failAt);
        if (stop) {
            stopped_ = true;
            replay_.clear();
        } else {
            again.insert(again.end(), sent.begin() + failedWindow.failAt + 1, sent.end());
            for (std::size_t i = 1; i < inflight_.size(); ++i)
                again.insert(again.end(), inflight_[i].rows.begin(), inflight_[i].rows.end());
            again.insert(again.end(), replay_.begin(), replay_.end());
        }
        knownGood_ = failedWindow.failAt;
        replay_ = std::move(again);
        size_ = 1;
        inflight_.clear();
        broken_ = false;
    }

    const db::ResultSet& rows_;
    const RowWriter& w_;
    db::Backend& client_;
    db::Pipeline& pipeline_;
    const std::string& name_;
    Tally& tally_;
    const std::size_t largest_;

    std::deque<Window> inflight_;
    std::deque<std::size_t> replay_;
    std::size_t next_ = 0;
    std::size_t size_ = kFirstWindow;
    std::size_t knownGood_ = 0;  // size of the next window: the rows before a failure
    bool broken_ = false;
    bool stopped_ = false;
    std::string lost_;
};

bool writePipelined(const db::ResultSet& rows, const RowWriter& w, RunContext& ctx, Tally& tally) {
    db::Backend& client = ctx.dm.ZCnxDestino.backend();
    std::optional<ClientSession> own;
    if (!ctx.session)
        own.emplace(client, false);
    ClientSession& session = ctx.session ? *ctx.session : *own;

    std::string name;
    try {
        name = session.prepare(w.statement);
    } catch (const db::DbError& e) {
        if (e.kind() == db::ErrorKind::Connect)
            throw;
        ctx.log.GravaLog(errorLine(w.errorPrefix, e.what(), w.statement, {}));
        return false;
    }

    if (session.inTransaction()) {
        WindowedWrite(rows, w, client, name, tally).run();
    } else if (w.stopAtFirstFailure) {
        // The rows before the first failure stay; no row after it may be committed, so the
        // pass is one transaction of its own, committed with what went in before the failure.
        ClientSession pass(client, true);
        WindowedWrite(rows, w, client, name, tally).run();
        pass.finish(true);
    } else {
        writeEachCommitted(rows, *client.pipeline(), name, tally);
    }
    if (own)
        own->finish(true);
    return tally.result();
}

}  // namespace

bool isDuplicate(const std::string& message, const std::string& sqlState,
                 const std::string& constraint, const std::vector<std::string>& idKeys) {
    if (!constraint.empty() && std::find(idKeys.begin(), idKeys.end(), constraint) != idKeys.end())
        return false;
    return message.find("duplicar") != std::string::npos ||
           message.find("duplicate") != std::string::npos || sqlState == "23505";
}

std::string errorLine(const std::string& prefix, const std::string& message,
                      const std::string& statement, const db::Params& params) {
    // The prefix and the statement are the program's own text and keep their lines; what the
    // source holds (bound values, values the server's message quotes, literals pasted into the
    // statement) is shown escaped, so it can never pass for a line of the log.
    std::string line = prefix + escapeMessageValues(message) +
                       " Sql:" + withCrLf(escapeLiteralControls(statement)) + kCrLf;
    if (!params.empty()) {
        line += "Parâmetros: ";
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (i)
                line += ", ";
            line += params[i] ? escapeControls(QuotedStr(*params[i])) : std::string("NULL");
        }
        line += kCrLf;
    }
    return line;
}

bool writeRows(const db::ResultSet& rows, const RowWriter& w, RunContext& ctx, ItemStats& stats) {
    Tally tally(rows, w, ctx, stats);
    if (w.drawnIds) {
        try {
            tally.drawIds(readIdBase(*w.drawnIds, ctx));
        } catch (const db::DbError& e) {
            if (e.kind() == db::ErrorKind::Connect || e.sqlState() == db::kLockNotAvailable)
                throw;
            ctx.log.GravaLog(errorLine(w.errorPrefix, e.what(), w.statement, {}));
            if (w.stopAtFirstFailure)
                ctx.stopped = true;
            return false;
        }
    }
    const bool pipelined = ctx.pipelined && ctx.dm.ZCnxDestino.backend().pipeline() != nullptr;
    const bool ok =
        pipelined ? writePipelined(rows, w, ctx, tally) : writeOneByOne(rows, w, ctx, tally);
    if (!ok && w.stopAtFirstFailure)
        ctx.stopped = true;
    return ok;
}

}  // namespace orvane::run
