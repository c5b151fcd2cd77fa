#pragma once

#include <string>
#include <vector>

namespace orvane::test {

// A throwaway database on the test PostgreSQL server, loaded with psql from SQL files (the
// reference schemas and fixtures use psql's \ir and \set), dropped when the object dies.
class PgDatabase {
  public:
    // `files` are paths relative to the source tree (e.g. "schema/central.sql"); `encoding`
    // ends CREATE DATABASE (a SQL_ASCII client database needs the C locale with it).
    PgDatabase(const std::string& prefix, const std::vector<std::string>& files,
               const std::string& encoding = "ENCODING 'UTF8'");
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& name() const { return name_; }
    // Runs SQL through psql; throws with psql's output when it fails.
    void exec(const std::string& sql) const;
    // First column of every row, one per line, as psql -At prints it.
    std::string query(const std::string& sql) const;

  private:
    std::string name_;
};

// Stops the test PostgreSQL server at once, as in a crash (commits not yet on disk are gone),
// and starts it again on the same data. Throws when the script fails.
void crashPostgresServer();

// Runs psql on a database with the given arguments; returns its standard output. Throws with
// its error output when psql fails.
std::string runPsql(const std::string& database, const std::vector<std::string>& args);

}  // namespace orvane::test
