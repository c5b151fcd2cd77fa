#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/ResultSet.h"
#include "run/entity/Expr.h"
#include "run/entity/PastedValues.h"

namespace orvane::config {
class IniFile;
}
namespace orvane::db {
class TTelDatConexa;
}

namespace orvane::run {

class ClientSession;
class ExecutionLog;
class RunUi;
struct RowWriter;

// New ids of a table that the item cleared and holds locked, drawn by the frame instead of
// computed by every insert: the largest id left after the clearing is read once before the
// first row, and the row at position n of the pass (from 1) binds base + n as the statement's
// last parameter ($ one past the writer's params). A row that is refused or fails leaves its
// id unused; a window rolled back and sent again binds the same ids again. A unique key on
// the column then refusing a row is a failure, never a row already present.
struct DrawnIds {
    std::string table;   // schema-qualified, as the clearing writes it
    std::string column;  // the id column, the table's primary key
};

// Settings a variant may paste into SQL text, read from Config.ini when the variant starts and
// validated by the driver before any statement runs.
struct RunSettings {
    std::string ano;            // ANO_SINCRONIZACAO_CONTABIL, four digits
    std::string mes;            // MES_SINCRONIZACAO_CONTABIL, 1..12
    std::string codigoCliente;  // CODIGOCLIENTE, a positive integer
    std::string estado;         // FL_ESTADO
    std::string database;       // DATABASE of CONEXAO ORIGEM, deciphered
    std::string banco;          // source database kind held since start
    bool preFiltro = false;     // PRE_FILTRO_REGISTRO is "S"
};

// What one item did, for the run summary.
struct ItemStats {
    long long read = 0;
    long long inserted = 0;
    long long present = 0;  // refused by a unique key: already in the client database
    long long failed = 0;
};

// Everything a variant works with during a run.
struct RunContext {
    const RunSettings& settings;
    db::TTelDatConexa& dm;
    ExecutionLog& log;
    RunUi& ui;
    bool pipelined = true;  // row statements through the client connection's pipeline
    ItemStats stats;
    // The item's writes on the client connection, while the frame runs a variant.
    ClientSession* session = nullptr;

    // --- Set by the row writer ---
    // A pass that stops at its first failed row did stop: the item ends without its later
    // steps and without the steps after its transaction.
    bool stopped = false;

    // --- Set by the driver: a transaction carried from one item to the next ---
    // The run copies the item this variant holds its transaction for (holdsTransactionFor)
    // right after it: the frame moves the item's open transaction here instead of ending it.
    std::unique_ptr<ClientSession>* handOver = nullptr;
    // For that next item: the transaction it continues. The frame ends it where it would end
    // the item's own, committing both items' writes or neither.
    ClientSession* continued = nullptr;
};

using SqlText = std::function<std::string(const RunSettings&)>;

// Delete statements run before the rows, scoped by year and month.
struct Clearing {
    std::string prefix;  // "Erro ao limpar ... "
    std::vector<SqlText> statements;

    // A failed clearing fails the item but the rows are still loaded and the closing steps
    // still run. Inside the item's transaction the clearing is undone to a savepoint, so the
    // load can go on; the failed item then rolls the whole period back as usual.
    bool loadAfterFailure = false;
    // Optional: a prefix per statement, in their order, instead of `prefix`.
    std::vector<std::string> prefixes{};
    // A failure is not logged here but reaches the driver, which logs it with the item's caption.
    bool unguarded{false};
    // --- Optional ---
    bool logStatement = true;  // the failure's log line carries " Sql:" and the statement
};

// Source rows already in the client database are left out of the source query.
struct PreFilter {
    SqlText clientQuery;     // reads the keys present in the client database
    std::string keyColumn;   // the source column compared with them
    std::string seed = "0";  // first line of the key list, keeping it valid when empty
    std::string lead = "";   // put before the condition, e.g. a line break
    // The clause built from the rows of clientQuery, for units whose clause is not
    // preFilterCondition(keyColumn, first column); keyColumn is then unused. Every value goes
    // into the clause through PresentKeys, which checks it for the source it is sent to.
    std::function<std::string(const PresentKeys& present)> condition = nullptr;
};

// A value found or made for every source row before the rows are written (a person's id, a
// link offered); it may read the source again and write to the client database through
// ClientCalls.
// The row a look-up sees holds the columns of the look-ups before it. A look-up that finds
// the item cannot go on calls endItem: no later row is looked up and no row is written.
using RowResolver = std::function<db::Param(const SourceRow&)>;
using RowValues = std::function<db::Params(const SourceRow&)>;
struct RowLookup {
    std::string column;  // the column it adds to the row; empty: the value is dropped
    // Starts the look-up for one item; caches live in the returned resolver. Sets `failed` when
    // something it wrote was refused in a way that fails the item.
    std::function<RowResolver(RunContext&, bool& failed)> begin;
    // Several columns at once (a second source query's row), used instead of column/begin:
    // the resolver gives one value per column, in order.
    std::vector<std::string> columns{};
    std::function<RowValues(RunContext&, bool& failed)> beginMany{};
};

// Called by a look-up: the item ends at once and fails, without writing its rows or taking
// its later steps.
inline void endItem(RunContext& ctx) {
    ctx.stopped = true;
}

// One source variant of an entity unit: data for the shared frame, code only in the hooks.
struct Variant {
    int empresa = 0;          // ID_EMPRESA it serves
    std::string caption;      // item caption, e.g. "Sincronizando Unidades Gestoras..."
    std::string errorPrefix;  // row error prefix, e.g. "Erro ao sincronizar as Unidades Gestoras. "
    // Pronim: database the source connection switches to first; empty text means the
    // configured DATABASE.
    std::optional<std::string> switchDatabase;
    std::optional<Clearing> clearing;
    std::optional<PreFilter> preFilter;
    SqlText query;  // the source query
    // Appended to the source query after the pre-filter condition, whether or not it ran: the
    // GROUP BY and ORDER BY that must follow it. Empty for queries that end in the condition.
    SqlText queryTail;
    std::string statement;     // the row statement, $1.. for the parameters
    std::vector<Expr> params;  // one per placeholder, in order
    // The table the clearing emptied whose new ids the frame draws: the statement takes the
    // id as its last parameter, one past `params` (run/entity/RowWriter.h).
    std::optional<DrawnIds> drawnIds;
    std::string codeColumn;  // row caption: code " - " name
    std::string nameColumn;
    // Used instead of codeColumn/nameColumn when the caption has another shape.
    std::function<std::string(const SourceRow&)> rowCaption;
    // Closing steps after the rows; returns false when they failed (they log their own lines).
    std::function<bool(RunContext&)> after;
    // The first failed row ends the item: no later row is committed.
    bool stopAtFirstFailure = false;

    // Source queries that need more than the settings, and loads that are not one query.
    // Used instead of `query` when set: the source query built after the clearing and the
    // pre-filter's client query, e.g. from a setting of the client database.
    std::function<std::string(RunContext&)> contextQuery;
    // Used instead of the source query and its row pass when set: reads the source itself and
    // writes every row through the writer the frame built from this variant (statement,
    // parameters, prefix, row caption). Returns false when a row failed.
    std::function<bool(RunContext&, const RowWriter&)> load;
    // Look-ups run over every source row before the first row statement, in this order; their
    // values join the row under their column names for the row statement's parameters.
    std::vector<RowLookup> lookups{};
    // --- Computed rows and steps after the item's transaction ---
    // Turns the source rows into the rows the statement writes (amounts split by shares,
    // running sums); may read the source or the client. Errors it throws reach the driver.
    std::function<db::ResultSet(const db::ResultSet& source, RunContext&)> reshape;
    // Runs once the item's writes are committed or rolled back, also after a failed clearing
    // or failed rows, but not when a pass stopped at its first failed row: e.g. the refresh of
    // a view over the item's tables. Not guarded: a failure reaches the driver.
    std::function<void(RunContext&)> afterItem;
    // ---- Items of several steps (accounting and treasury) ----
    // Closing steps that run only when the clearing and every row went in (after `after`); a
    // failure throws and reaches the driver.
    std::function<void(RunContext&)> afterCleanLoad;
    // Runs after the source query and before the first row: reads what the row parameters look
    // up (run/entity/CodeIds.h) and logs its own lines.
    std::function<void(const db::ResultSet&, RunContext&)> beforeRows;
    // A variant the source system does not offer: logs this line and succeeds, touching
    // nothing (a database switch still happens).
    std::string logOnly;
    // Later stages of the item, each with its own caption, clearing, query, rows and closing
    // steps, run in order in the item's client session.
    std::vector<Variant> stages;
    // For a stage: it runs even when an earlier step failed (otherwise only after a clean one).
    bool runsAfterFailure = false;
    // For a stage that only adds rows: the item's transaction ends before it (committed when
    // nothing failed so far, rolled back otherwise) and the stage writes outside it, each row
    // on its own commit, so its rows do not depend on the steps before it.
    bool afterItemTransaction = false;
    // Rows passed over without a statement (e.g. by a value a look-up found).
    std::function<bool(const SourceRow&)> skip;
    // Rows a look-up found already stored: passed over without a statement and counted as
    // present, so every row read lands in one column of the summary.
    std::function<bool(const SourceRow&)> stored;
    // The unit of a later item whose table this variant's clearing empties (the payables'
    // movements). When the run copies that item right after this one, the transaction stays
    // open for it and both commit together once it succeeds; the driver reports this item only
    // then. Alone, or in the measuring mode, the item commits on its own. Not with afterItem.
    std::string holdsTransactionFor;
};

// An entity synchronizer unit (UniUniGestor, ...): its variants in the order 2, 3, 4, 5, 6, 8.
struct Unit {
    std::string name;
    std::vector<Variant> variants;

    const Variant* variantFor(int empresa) const {
        for (const Variant& v : variants)
            if (v.empresa == empresa)
                return &v;
        return nullptr;
    }
};

// How the driver finds the unit of an item by its unit name: the program hands it the registry
// of entities/. nullptr for a unit that has no variants yet.
using UnitLookup = std::function<const Unit*(const std::string& unitName)>;

}  // namespace orvane::run
