#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/Backend.h"

namespace orvane::test {

// A stand-in for the source servers that cannot run on a test machine (SQL Server for Pronim,
// Oracle for Elotech): it answers exact query texts with rows recorded in fixture files and
// refuses everything else. Plugged into the data module through its factory; production code
// never reaches it.
//
// Fixture file (*.replay, UTF-8), one or more answers:
//   # a comment line
//   query <<<the exact query text, blanks included, possibly over several lines>>>
//   params<TAB>value<TAB>...     optional: the bound parameters the text must come with
//   columns<TAB>name<TAB>...
//   row<TAB>value<TAB>...        one per row, as many values as columns
// In params and row values, \N alone is NULL (an empty field is empty text) and \t, \n, \r,
// \\ stand for a tab, a line break, a carriage return and a backslash.
class ReplaySource {
  public:
    // Adds the answers of one file, or of every *.replay file of a folder. Throws
    // std::runtime_error naming the file and line of a malformed entry.
    void load(const std::filesystem::path& fileOrFolder);

    // What was asked of the source, in order: "open <kind>:<database>", "close",
    // "query <text>", "execute <text>".
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // Used by the stand-in backend.
    void opened(const db::ConnectionParams& params);
    void closed();
    // The recorded rows for the text and parameters. Anything unknown fails the running test
    // and throws DbError with a message showing the text.
    db::ResultSet answer(const std::string& sql, const db::Params& params);
    // True when some answer was recorded for exactly this text.
    bool knows(const std::string& sql) const;
    void refuseExecute(const std::string& sql);

  private:
    struct Answer {
        std::string sql;
        db::Params params;
        db::ResultSet rows;
    };
    void loadFile(const std::filesystem::path& file);

    std::vector<Answer> answers_;
    std::vector<std::string> calls_;
};

// A factory for the data module: kinds "mssql" and "oracle" reach the replay source, every
// other kind the real backends (db::openBackend); over ODBC, a query whose text the replay source
// knows is answered by it (a dialect the ODBC test server cannot run, such as "top 1").
db::BackendFactory replayingFactory(std::shared_ptr<ReplaySource> source);

}  // namespace orvane::test
