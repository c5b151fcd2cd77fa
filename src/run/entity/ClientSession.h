#pragma once

#include <string>
#include <vector>

namespace orvane::db {
class Backend;
}

namespace orvane::run {

// How one item's writes reach the client database on the fast path: commits that do not wait
// for the disk while the item runs, optionally one transaction around the whole item, and one
// durable commit before the item is reported, which makes every earlier commit of the item
// durable as well (the server flushes its log in order).
//
// A crash of the server before that point leaves the item unreported; the next run copies
// what is missing. The measuring mode (one statement at a time) uses none of this.
class ClientSession {
  public:
    // Starts the item: commits stop waiting for the disk; with `transaction`, everything the
    // item writes from here on belongs to one transaction.
    ClientSession(db::Backend& client, bool transaction);
    // Rolls back a transaction still open (an error is on its way out) and makes earlier
    // commits durable, both as far as the connection still allows.
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    bool inTransaction() const { return open_; }
    // finish() committed the transaction and made it durable.
    bool committed() const { return committed_; }
    // Ends the item's transaction: committed when `ok`, rolled back otherwise. Then one durable
    // commit. Throws DbError when the server does not confirm either.
    void finish(bool ok);

    // Prepares a row statement through the client's pipeline and returns its name; it is
    // released when the item ends. Throws DbError with the server's message.
    std::string prepare(const std::string& sql);

    db::Backend& client() { return client_; }

  private:
    void makeDurable();
    void releasePrepared();

    db::Backend& client_;
    bool open_ = false;
    bool finished_ = false;
    bool committed_ = false;
    int prepareCount_ = 0;
    std::vector<std::string> prepared_;
};

}  // namespace orvane::run
