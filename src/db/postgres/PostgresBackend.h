#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/Backend.h"
#include "db/StopRequest.h"
#include "db/postgres/PgHandles.h"
#include "db/postgres/PgTextCodec.h"
#include "db/postgres/PostgresPipeline.h"

namespace orvane::db::postgres {

// One libpq connection. Client encoding UTF8, or SQL_ASCII with Windows-1252 conversion when
// the database declares no encoding; DateStyle "ISO, DMY" so day-first date text binds as
// the program means it while output stays ISO for reformatting.
class PostgresBackend final : public Backend {
  public:
    // Connects or throws DbError(Connect) with libpq's message.
    static std::unique_ptr<PostgresBackend> connect(const ConnectionParams& params);
    ~PostgresBackend() override;

    // Both first drain an active pipeline. Without parameters the text goes through the simple
    // protocol, so it may hold several statements; the last one's result is returned.
    ResultSet query(const std::string& sql, const Params& params) override;
    long long execute(const std::string& sql, const Params& params) override;
    Pipeline* pipeline() override { return &pipeline_; }
    bool inFailedTransaction() const override {
        return PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
    }

    // Statements the pipeline keeps in flight before submit() waits for the oldest.
    void setPipelineWindow(std::size_t window) { pipeline_.setWindow(window); }
    // True for a SQL_ASCII database, read and written as Windows-1252.
    bool windows1252() const { return codec_.windows1252(); }

  private:
    PostgresBackend(PgConnPtr conn, bool windows1252, const ConnectionParams& params);

    // Sends a statement without waiting for its result.
    PGconn* startQuery(const std::string& sql, const Params& params);
    // Drains the pipeline and checks the connection before a statement of its own.
    PGconn* ready();
    PgResultPtr run(const std::string& sql, const Params& params);
    // Sets the columns of `rows` from a result's description; returns the columns' types.
    std::vector<unsigned> describe(const PGresult* result, ResultSet& rows) const;
    // Appends a result's rows, converted to the program's text form.
    void pack(const PGresult* result, const std::vector<unsigned>& types, ResultSet& rows) const;
    // The server's refusal of `sql`; a lock wait names its table, a statement a stop
    // cancelled says the run was stopped.
    [[noreturn]] void throwFailure(const PGresult* result, const std::string& sql) const;
    [[noreturn]] void throwConnectionError() const;

    PgConnPtr conn_;
    PgTextCodec codec_;
    PostgresPipeline pipeline_;
    int readTimeoutSeconds_ = 0;
    int lockTimeoutSeconds_ = 0;
    // A stop request cancels the statement in flight (PQcancel is safe in a signal handler).
    std::unique_ptr<PGcancel, void (*)(PGcancel*)> cancel_;
    std::optional<StopCancel> stopCancel_;
};

}  // namespace orvane::db::postgres
