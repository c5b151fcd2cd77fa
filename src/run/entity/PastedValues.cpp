/*
 * Turns values read at run time into text that can stand inside a source query, or throws when a
 * value cannot be written faithfully. The pasted functions do the checking and share one refusal,
 * whose message shows the value and its origin. PresentKeys applies them to the cells of a result
 * set and builds the origin from its table name and the column. tableReadBy takes such a table
 * name out of query text.
 */
#include "run/entity/PastedValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "db/DbError.h"
#include "run/entity/LibFuncaoDiv.h"

namespace orvane::run {

namespace {

// The value as the line shows it: control characters as \xHH, so the line stays one line.
std::string shown(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        // Without the cast, a byte above 0x7F could be a negative char, compare as below 0x20 and
        // be shown as a control character; accented letters must pass unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

[[noreturn]] void refuse(std::string_view value, std::string_view origin, const char* why) {
    throw db::DbError(db::ErrorKind::Value, "O valor " + shown(value) + " lido de " +
                                                std::string(origin) + " " + why +
                                                " e não pode entrar na consulta da origem.");
}

}  // namespace

bool isWholeNumber(std::string_view text) {
    // One minus at most is dropped: "-12" and "007" pass, while "", "-", "--1", "+5" and "1.5" do
    // not.
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string pastedText(std::string_view value, std::string_view origin, db::BackslashRule rule) {
    if (value.find('\0') != std::string_view::npos)
        refuse(value, origin, "contém um caractere nulo");
    if (rule == db::BackslashRule::LineContinuation) {
        for (std::size_t at = value.find('\\'); at != std::string_view::npos;
             at = value.find('\\', at + 1)) {
            // For a backslash at the very end, at + 1 equals the size and substr gives an empty
            // view, so such a value is accepted.
            const std::string_view after = value.substr(at + 1);
            if (after.starts_with('\n') || after.starts_with("\r\n"))
                refuse(value, origin, "tem uma barra invertida antes de uma quebra de linha");
        }
    }
    if (rule != db::BackslashRule::Escape)
        return QuotedStr(value);
    // Doubling comes before quoting, so a\b becomes 'a\\b' and a final backslash cannot take the
    // closing quote with it.
    std::string doubled;
    for (char c : value) {
        if (c == '\\')
            doubled += '\\';
        doubled += c;
    }
    return QuotedStr(doubled);
}

std::string pastedNumber(std::string_view value, std::string_view origin) {
    if (!isWholeNumber(value))
        refuse(value, origin, "não é um número inteiro");
    return std::string(value);
}

std::string pastedKey(std::string_view value, std::string_view origin, db::BackslashRule rule) {
    return isWholeNumber(value) ? std::string(value) : pastedText(value, origin, rule);
}

std::string tableReadBy(std::string_view sql) {
    for (std::size_t at = 0; at + 4 <= sql.size(); ++at) {
        const bool from = std::equal(sql.begin() + at, sql.begin() + at + 4, "FROM",
                                     [](char a, char b) { return std::toupper(a) == b; });
        // FROM has to stand between whitespace (or open the text), so the letters inside a name
        // like valid_from do not match.
        const bool before = at == 0 || std::isspace(static_cast<unsigned char>(sql[at - 1]));
        if (!from || !before || at + 4 == sql.size() ||
            !std::isspace(static_cast<unsigned char>(sql[at + 4])))
            continue;
        std::size_t begin = at + 4;
        while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin])))
            ++begin;
        // A semicolon or closing parenthesis also ends the name: "(select id from sh.tb)" gives
        // "sh.tb".
        std::size_t end = begin;
        while (end < sql.size() && !std::isspace(static_cast<unsigned char>(sql[end])) &&
               sql[end] != ';' && sql[end] != ')')
            ++end;
        return std::string(sql.substr(begin, end - begin));
    }
    return "o banco de dados do cliente";
}

std::string PresentKeys::text(std::size_t r, std::size_t c) const {
    return pastedText(rows_.value(r, c), origin(c), rule_);
}

std::string PresentKeys::number(std::size_t r, std::size_t c) const {
    return pastedNumber(rows_.value(r, c), origin(c));
}

std::string PresentKeys::key(std::size_t r, std::size_t c) const {
    return pastedKey(rows_.value(r, c), origin(c), rule_);
}

std::string PresentKeys::origin(std::size_t c) const {
    return table_ + ", coluna " + (c < rows_.columns.size() ? rows_.columns[c] : std::string("?"));
}

}  // namespace orvane::run
