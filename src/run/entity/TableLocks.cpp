#include "run/entity/TableLocks.h"

#include <algorithm>
#include <cctype>

#include "db/Backend.h"
#include "db/DbError.h"
#include "run/entity/ClientSession.h"

namespace orvane::run {
namespace {

bool space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Skips blanks, then the word `word` in any case; npos when it is not there.
std::size_t afterWord(const std::string& sql, std::size_t at, const std::string& word) {
    while (at < sql.size() && space(sql[at]))
        ++at;
    if (sql.size() - at < word.size())
        return std::string::npos;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(sql[at + i])) != word[i])
            return std::string::npos;
    at += word.size();
    return at < sql.size() && !space(sql[at]) ? std::string::npos : at;
}

}  // namespace

std::string clearedTable(const std::string& sql) {
    std::size_t at = afterWord(sql, 0, "DELETE");
    if (at != std::string::npos)
        at = afterWord(sql, at, "FROM");
    if (at == std::string::npos)
        return {};
    if (std::size_t only = afterWord(sql, at, "ONLY"); only != std::string::npos)
        at = only;
    while (at < sql.size() && space(sql[at]))
        ++at;
    std::size_t end = at;
    while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) ||
                                sql[end] == '_' || sql[end] == '.' || sql[end] == '"'))
        ++end;
    return sql.substr(at, end - at);
}

std::vector<std::string> clearedTables(const Clearing& clearing, const RunSettings& settings) {
    std::vector<std::string> tables;
    for (const SqlText& statement : clearing.statements)
        if (std::string table = clearedTable(statement(settings)); !table.empty())
            tables.push_back(std::move(table));
    std::sort(tables.begin(), tables.end());
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    return tables;
}

void lockClearedTables(const Clearing& clearing, RunContext& ctx) {
    if (!ctx.session || !ctx.session->inTransaction())
        return;
    for (const std::string& table : clearedTables(clearing, ctx.settings))
        lockTable(table, "para a sua limpeza", ctx);
}

void lockTable(const std::string& table, const std::string& purpose, RunContext& ctx) {
    try {
        ctx.session->client().execute("LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE", {});
    } catch (const db::DbError& e) {
        throw db::DbError(
            e.kind(),
            "Não foi possível bloquear a tabela " + table + " " + purpose + ". " + e.what(),
            e.sqlState());
    }
}

}  // namespace orvane::run
