#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "db/Backend.h"
#include "db/postgres/PgTextCodec.h"

namespace orvane::db::postgres {

// libpq pipeline mode with a Sync after every statement, so each statement is its own
// implicit transaction and one failure does not abort the others. At most `window`
// statements are in flight; the socket is non-blocking while pipelined, and waiting always
// reads as well as writes, so neither side can stall on a full socket buffer.
//
// `done` callbacks run in submission order and must not use the same connection.
class PostgresPipeline final : public Pipeline {
  public:
    static constexpr std::size_t kDefaultWindow = 256;

    PostgresPipeline(PGconn* conn, const PgTextCodec& codec);

    void submit(const std::string& sql, const Params& params, Done done) override;
    void prepare(const std::string& name, const std::string& sql) override;
    void submitPrepared(const std::string& name, const Params& params, Done done) override;
    void drain() override;

    bool active() const { return active_; }
    void setWindow(std::size_t window) { window_ = window == 0 ? 1 : window; }
    // The session's lock_timeout, for the line of a statement that gave up waiting.
    void setLockTimeout(int seconds) { lockTimeoutSeconds_ = seconds; }
    // libpq's message when the connection broke while pipelined, empty otherwise.
    const std::string& lostMessage() const { return lostMessage_; }

  private:
    struct Pending {
        Done done;
        StatementOutcome outcome;
        bool answered = false;  // a result (or an error) was read for it
        bool sent = true;       // false: libpq refused it, so no result will come
        std::string refusal;    // refused before sending: the error its stand-in reports
    };

    // Queues one statement that `send` hands to libpq (returning libpq's 0/1); with `refused`,
    // a statement that could not be built completes in its place with that error instead.
    void queue(const std::function<int()>& send, Done done, const std::string* refused);
    void enter();
    void leave();
    // Flushes, reads what has arrived and runs the callbacks it completes; with `wait`, blocks
    // until at least one statement completes (or nothing is outstanding).
    void service(bool wait);
    // Consumes results libpq has already parsed; true when some statement completed.
    bool takeResults();
    void handle(PGresult* result);
    void completeFront();
    void waitForSocket(bool wantWrite);
    void connectionLost();
    // Completes every outstanding statement as failed (after the connection broke).
    void failOutstanding();
    void fail(Done& done, const std::string& message);

    PGconn* conn_;
    const PgTextCodec& codec_;
    std::size_t window_ = kDefaultWindow;
    std::deque<Pending> pending_;
    bool active_ = false;
    std::string lostMessage_;
    int lockTimeoutSeconds_ = 0;
};

}  // namespace orvane::db::postgres
