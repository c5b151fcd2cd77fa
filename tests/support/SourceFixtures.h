#pragma once

#include <memory>
#include <string>

#include "support/Replay.h"

namespace orvane::test {

struct SyncFixture;

// How an installation reaches its source: ID_EMPRESA and the CONEXAO ORIGEM settings
// (ALIAS_SAPO for Betha Sapo).
struct SourceConnection {
    int empresa = 0;
    std::string kind;  // BANCO
    std::string host;
    int port = 0;
    std::string database;
    std::string user;
    std::string password;
    std::string alias;  // ALIAS_SAPO: the ODBC data source name
};

// The same settings as a backend opens them (kind, host, port, database and login).
db::ConnectionParams connectionParams(const SourceConnection& source);

// Writes ID_EMPRESA and the source settings (enciphered) into the installation's Config.ini.
void useSource(SyncFixture& fx, const SourceConnection& source);

// One source system's test database, loaded from tests/fixtures/<system>/ and removed when
// the object dies. Close every connection to it first (Firebird and the database sapo refuse
// to go while in use).
class SourceDatabase {
  public:
    virtual ~SourceDatabase() = default;
    virtual SourceConnection connection() const = 0;
    // The stand-in for sources that cannot run here; the data module must use
    // replayingFactory(replay()) when it is not null.
    virtual std::shared_ptr<ReplaySource> replay() const { return nullptr; }
};

// IPM Atende.Net (2): PostgreSQL, tests/fixtures/ipm/source.sql.
std::unique_ptr<SourceDatabase> ipmSource();
// IPM and Equiplano with the FUNDEB commitments and remittances, whose tables share names with the
// payroll fixtures' in other shapes: tests/fixtures/<system>/fundeb_source.sql.
std::unique_ptr<SourceDatabase> ipmFundebSource();
std::unique_ptr<SourceDatabase> equiplanoFundebSource();
// Betha Sapo's FUNDEB fixture: tests/fixtures/betha/fundeb_source.sql.
std::unique_ptr<SourceDatabase> sapoFundebSource();
// e-Pública's FUNDEB fixture without the employee's SIOPE segment column
// (tests/fixtures/epublica/fundeb_source.sql) and with it (fundeb_segment_source.sql).
std::unique_ptr<SourceDatabase> publicaFundebSource();
std::unique_ptr<SourceDatabase> publicaFundebSegmentSource();
// Betha Sapo (3): the PostgreSQL database "sapo" (dropped and created afresh), read through
// the ODBC data source of ORVANE_TEST_ODBC_SAPO_DSN; the "top 1" queries PostgreSQL cannot run
// are replayed from tests/fixtures/betha/*.replay.
std::unique_ptr<SourceDatabase> sapoSource();
// Pronim (4): SQL Server, replayed from tests/fixtures/pronim/*.replay; configured database
// "PRONIM_PM".
std::unique_ptr<SourceDatabase> pronimSource();
// Elotech (5): PostgreSQL, tests/fixtures/elotech/source.sql.
std::unique_ptr<SourceDatabase> elotechSource();
// Elotech with the decrees of the expense changes, whose tables share names with the revenue
// and appropriation fixtures' in other shapes: tests/fixtures/elotech/expense_changes_source.sql.
std::unique_ptr<SourceDatabase> elotechChangesSource();
// Elotech (5) on Oracle, replayed from tests/fixtures/elotech/oracle/*.replay.
std::unique_ptr<SourceDatabase> elotechOracleSource();
// e-Pública (6): a MariaDB database in latin1 (kind "mysql"), tests/fixtures/epublica/source.sql.
std::unique_ptr<SourceDatabase> publicaSource();
// e-Pública with the payables' commitments instead of the expense classification:
// tests/fixtures/epublica/payables_source.sql.
std::unique_ptr<SourceDatabase> publicaPayablesSource();
// e-Pública with the expense execution's movements instead of the accounting tables, which share
// their names in another shape: tests/fixtures/epublica/expense_execution_source.sql.
std::unique_ptr<SourceDatabase> publicaExpenseExecutionSource();
// e-Pública with the funded debts, their accounts and the suppliers, whose managing units and
// accounts have shapes of their own: tests/fixtures/epublica/funded_debt_source.sql.
std::unique_ptr<SourceDatabase> publicaFundedDebtSource();
// Equiplano (8): a Firebird database of DEFAULT CHARACTER SET NONE holding Windows-1252 text,
// tests/fixtures/equiplano/source.sql loaded byte for byte with isql-fb.
std::unique_ptr<SourceDatabase> equiplanoSource();
// Equiplano (8) with only the payroll tables and the entities they hang from,
// tests/fixtures/equiplano/payroll_source.sql, loaded as equiplanoSource().
std::unique_ptr<SourceDatabase> equiplanoPayrollSource();

// Betha Sapo, e-Pública and Equiplano with the revenue budget and collection tables instead of the
// expense and payables groups, whose tables share names with them in other shapes:
// tests/fixtures/<system>/revenue_budget_source.sql.
std::unique_ptr<SourceDatabase> sapoRevenueBudgetSource();
std::unique_ptr<SourceDatabase> publicaRevenueBudgetSource();
std::unique_ptr<SourceDatabase> equiplanoRevenueBudgetSource();

}  // namespace orvane::test
