// The units' data for drawn ids: no row statement computes max(id)+1 of a table its own item
// clears, and every variant that has its ids drawn clears that table and binds the id as the
// parameter one past its own.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>

#include "entities/Units.h"
#include "run/driver/ItemCatalogue.h"
#include "run/entity/TableLocks.h"

using namespace orvane;

namespace {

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

TEST(DrawnIdsOfUnits, NoRowStatementComputesTheIdOfATableItsItemClearsAndDrawnIdsAreBound) {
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
