#include "run/entity/ClientSession.h"

#include "db/Backend.h"
#include "db/DbError.h"

namespace orvane::run {
namespace {

// A transactional WAL record with synchronous commit: the commit waits until the server's log
// is on disk up to this point, so every earlier commit of the session is durable too. A
// commit that wrote no log record of its own would not wait.
const char* const kDurableCommit =
    "BEGIN; SET LOCAL synchronous_commit TO on; "
    "SELECT pg_logical_emit_message(true, 'orvane', 'item'); COMMIT";

}  // namespace

ClientSession::ClientSession(db::Backend& client, bool transaction) : client_(client) {
    client_.execute("SET synchronous_commit TO off", {});
    if (transaction) {
        client_.execute("BEGIN", {});
        open_ = true;
    }
}

ClientSession::~ClientSession() {
    if (finished_)
        return;
    try {
        if (open_) {
            open_ = false;
            client_.execute("ROLLBACK", {});
        }
        makeDurable();
    } catch (const db::DbError&) {
        // The connection is gone; the error that brought us here says so.
    }
}

void ClientSession::finish(bool ok) {
    finished_ = true;
    const bool wasOpen = open_;
    if (open_) {
        open_ = false;
        // COMMIT of a transaction the server has already aborted answers without an error
        // and rolls back: that must never count as written.
        const bool aborted = client_.inFailedTransaction();
        client_.execute(ok && !aborted ? "COMMIT" : "ROLLBACK", {});
        if (ok && aborted)
            throw db::DbError(db::ErrorKind::Statement,
                              "A transação do item foi abortada no servidor; nada foi gravado.");
    }
    makeDurable();
    committed_ = ok && wasOpen;
}

std::string ClientSession::prepare(const std::string& sql) {
    std::string name = "orvane_row_" + std::to_string(++prepareCount_);
    client_.pipeline()->prepare(name, sql);
    prepared_.push_back(name);
    return name;
}

void ClientSession::makeDurable() {
    releasePrepared();
    client_.execute(kDurableCommit, {});
}

void ClientSession::releasePrepared() {
    for (const std::string& name : prepared_)
        client_.execute("DEALLOCATE " + name, {});
    prepared_.clear();
}

}  // namespace orvane::run
