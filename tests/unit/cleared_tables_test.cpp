// The tables an item's transaction locks are read from its clearing: every clearing of every
// unit must name them, a clearing that empties another item's table must hold its
// transaction for that item, and the ids of a cleared table are drawn by the frame.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "entities/Units.h"
#include "run/driver/ItemCatalogue.h"
#include "run/entity/TableLocks.h"

using namespace orvane;

namespace {

struct Cleared {
    std::string unit;
    const run::Variant* variant;
    std::string table;
};

run::RunSettings settings() {
    run::RunSettings s;
    s.ano = "2024";
    s.mes = "3";
    s.codigoCliente = "1";
    s.estado = "SC";
    s.database = "origem";
    s.banco = "postgresql";
    return s;
}

void collect(const std::string& unit, const run::Variant& v, std::vector<Cleared>& out) {
    if (v.clearing)
        for (const run::SqlText& statement : v.clearing->statements) {
            const std::string sql = statement(settings());
            const std::string table = run::clearedTable(sql);
            EXPECT_FALSE(table.empty()) << unit << " " << v.empresa << ": " << sql;
            out.push_back({unit, &v, table});
        }
    for (const run::Variant& stage : v.stages)
        collect(unit, stage, out);
}

// The table a row statement inserts into, for statements that begin with INSERT INTO.
std::string insertedTable(const std::string& statement) {
    const std::string head = "INSERT INTO ";
    if (statement.compare(0, head.size(), head) != 0)
        return {};
    const std::size_t end = statement.find_first_of(" (", head.size());
    return statement.substr(head.size(), end - head.size());
}

void noteWrites(const std::string& unit, const run::Variant& v,
                std::map<std::string, std::set<std::string>>& writers) {
    if (std::string table = insertedTable(v.statement); !table.empty())
        writers[table].insert(unit);
    for (const run::Variant& stage : v.stages)
        noteWrites(unit, stage, writers);
}

// Every table the item of `v` clears: its own clearing and its stages'.
void clearedBy(const run::Variant& v, std::set<std::string>& tables) {
    if (v.clearing)
        for (const std::string& t : run::clearedTables(*v.clearing, settings()))
            tables.insert(t);
    for (const run::Variant& stage : v.stages)
        clearedBy(stage, tables);
}

void check(const std::string& where, const run::Variant& v, const std::set<std::string>& cleared,
           int& drawn) {
    static const std::regex computed(R"(max\((\w+)\)\+1,1\)(?: as nextid)? from ([\w.]+)\))",
                                     std::regex::icase);
    for (std::sregex_iterator m(v.statement.begin(), v.statement.end(), computed), end; m != end;
         ++m)
        EXPECT_EQ(cleared.count((*m)[2]), 0u)
            << where << ": computes the id of " << (*m)[2] << ", which its item clears";
    if (v.drawnIds) {
        ++drawn;
        EXPECT_EQ(cleared.count(v.drawnIds->table), 1u)
            << where << ": draws ids of " << v.drawnIds->table << " without clearing it";
        const std::string id = "$" + std::to_string(v.params.size() + 1);
        const std::size_t at = v.statement.find(id);
        EXPECT_TRUE(at != std::string::npos &&
                    (at + id.size() == v.statement.size() ||
                     !std::isdigit(static_cast<unsigned char>(v.statement[at + id.size()]))))
            << where << ": the drawn id " << id << " is not in " << v.statement;
        EXPECT_EQ(v.statement.find("$" + std::to_string(v.params.size() + 2)), std::string::npos)
            << where;
    }
    for (const run::Variant& stage : v.stages)
        check(where + " (stage)", stage, cleared, drawn);
}

}  // namespace

TEST(ClearedTables, TheTableOfAClearingIsTheOneItDeletesFrom) {
    const std::map<std::string, std::string> cases = {
        {"DELETE FROM shcontabil.tbrestoapagar WHERE cdanoexercicio = 2024",
         "shcontabil.tbrestoapagar"},
        {"DELETE FROM   shcontabil.tbmovimentorestoapagar mr WHERE   mr.idrestoapagar in (1)",
         "shcontabil.tbmovimentorestoapagar"},
        {"\r\n  delete from ONLY tbperiodo WHERE ano = 2024", "tbperiodo"},
        {"SELECT * FROM shcontabil.fnupdateflagplano(2024, 'D')", ""},
        {"DELETED FROM x", ""},
    };
    for (const auto& [sql, table] : cases)
        EXPECT_EQ(run::clearedTable(sql), table) << sql;
}

// A table is an item's own when its unit's row statements insert into it; another unit
// clearing it must keep its transaction open for that item, or the table is left without its
// rows between the two commits.
TEST(ClearedTables, EveryClearingNamesItsTablesAndOneEmptyingAnotherItemsTableHoldsForIt) {
    std::vector<Cleared> cleared;
    std::map<std::string, std::set<std::string>> writers;
    for (const run::CatalogueItem& item : run::catalogueItems())
        if (const run::Unit* unit = entities::findUnit(std::string(item.unit)))
            for (const run::Variant& v : unit->variants) {
                collect(unit->name, v, cleared);
                noteWrites(unit->name, v, writers);
            }
    ASSERT_FALSE(cleared.empty());

    std::set<std::string> pairs;
    for (const Cleared& c : cleared) {
        const std::set<std::string>& owners = writers[c.table];
        if (owners.empty() || owners.count(c.unit))
            continue;
        EXPECT_EQ(owners.count(c.variant->holdsTransactionFor), 1u)
            << c.unit << " " << c.variant->empresa << " empties " << c.table
            << " without holding its transaction for the item that writes it";
        pairs.insert(c.unit + " -> " + c.variant->holdsTransactionFor);
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"UniRestoaPag -> UniMovResPag"}));
}

// Ids of a table the item clears are drawn by the frame, never computed by the insert: every
// insert would walk the clearing's deleted rows. A variant drawing them binds the id one past
// its own parameters.
TEST(ClearedTables, NoRowStatementComputesTheIdOfATableItsItemClearsAndDrawnIdsAreBound) {
    int drawn = 0;
    for (const run::CatalogueItem& item : run::catalogueItems())
        if (const run::Unit* unit = entities::findUnit(std::string(item.unit)))
            for (const run::Variant& v : unit->variants) {
                std::set<std::string> cleared;
                clearedBy(v, cleared);
                check(unit->name + " " + std::to_string(v.empresa), v, cleared, drawn);
            }
    EXPECT_GT(drawn, 0);
}
