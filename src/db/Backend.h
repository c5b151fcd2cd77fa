#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/ResultSet.h"

namespace orvane::db {

// A bound parameter: text in UTF-8, or std::nullopt for SQL NULL. The server converts the
// text to the column's type (PostgreSQL infers it from the statement).
using Param = std::optional<std::string>;
using Params = std::vector<Param>;

// Everything a backend needs to open one connection. Filled from Config.ini by the caller.
struct ConnectionParams {
    std::string kind;  // "postgresql", "mysql", "firebird", "mssql", "oracle", "ASA9", "odbc"
    std::string host;
    int port = 0;  // 0: the driver's default port
    std::string database;
    std::string user;
    std::string password;
    // Extra name=value parameters (for example application_name for PostgreSQL).
    std::vector<std::pair<std::string, std::string>> extra;
    // "odbc": the data source name, passed as is. "mssql"/"oracle"/"ASA9": the ODBC driver
    // name from the deployment defaults.
    std::string odbcDataSource;
    std::string odbcDriver;
    // Bounded waits, in seconds (0: the library's own behaviour). keepaliveSeconds: idle time
    // before TCP keepalive probes find a peer that is gone. readTimeoutSeconds: no byte from
    // the server for this long ends the statement and the connection. lockTimeoutSeconds: a
    // statement that waits longer for a lock fails (PostgreSQL's lock_timeout).
    int keepaliveSeconds = 0;
    int readTimeoutSeconds = 0;
    int lockTimeoutSeconds = 0;
};

// Outcome of one pipelined statement, delivered in submission order.
struct StatementOutcome {
    bool ok = true;
    std::string error;  // the server's message when !ok
    std::string sqlState;
    std::string constraint;  // the constraint the server names as refusing the row, if any
    long long rowsAffected = 0;
    // The connection broke: nothing more will get through; `error` is the driver's message.
    bool connectionLost = false;
};

// Pipelined writes: many statements in flight, each followed by its own sync point, so
// outside a transaction block each is its own implicit transaction.
class Pipeline {
  public:
    virtual ~Pipeline() = default;
    using Done = std::function<void(const StatementOutcome&)>;
    // Queues one statement; `done` runs (in submission order) once its result is read back,
    // possibly inside a later submit() or in drain().
    virtual void submit(const std::string& sql, const Params& params, Done done) = 0;
    // Prepares `sql` on the connection as the statement `name` (after draining), so the
    // server parses and plans it once; parameter types are inferred as for submit(). Throws
    // DbError with the server's message.
    virtual void prepare(const std::string& name, const std::string& sql) = 0;
    // Queues one execution of a prepared statement, like submit().
    virtual void submitPrepared(const std::string& name, const Params& params, Done done) = 0;
    // Reads back every outstanding result and leaves pipeline mode.
    virtual void drain() = 0;
};

// What a backslash inside a '...' literal means to a server once its session is set up (the
// backends set every session up so that doubling the single quote is the whole escape).
enum class BackslashRule {
    Plain,             // an ordinary character
    Escape,            // starts an escape sequence (\\, \n, \xHH): written doubled
    LineContinuation,  // before a line break, removes itself and the break
};

// One live connection to one server. Placeholders are the server's own: $1, $2... for
// PostgreSQL, ? for the others.
class Backend {
  public:
    virtual ~Backend() = default;
    // Runs a statement that returns rows. Throws DbError carrying the server's message.
    virtual ResultSet query(const std::string& sql, const Params& params) = 0;
    // Runs a statement without a result set; returns the rows affected (-1 when unknown).
    virtual long long execute(const std::string& sql, const Params& params) = 0;
    // The pipelined write path where the server supports it, nullptr otherwise.
    virtual Pipeline* pipeline() { return nullptr; }
    // True inside a transaction block that an error has aborted (only a ROLLBACK gets through).
    virtual bool inFailedTransaction() const { return false; }
    // How this session reads a backslash inside a string literal.
    virtual BackslashRule backslashRule() const { return BackslashRule::Plain; }
};

// Opens a backend for the given parameters or throws DbError. Tests replace the default
// factory to plug in stand-in sources; the kind passed in stays the configured one.
using BackendFactory = std::function<std::unique_ptr<Backend>(const ConnectionParams&)>;

// The production factory: dispatches on ConnectionParams::kind.
std::unique_ptr<Backend> openBackend(const ConnectionParams& params);

}  // namespace orvane::db
