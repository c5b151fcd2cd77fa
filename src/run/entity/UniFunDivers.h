#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::run {

// True when PRE_FILTRO_REGISTRO of CONFIGURACOES is exactly "S".
bool PreFiltroAtivo(std::string_view preFiltroRegistro);
// Same, reading the value at the moment of use.
bool PreFiltroAtivo(const std::function<std::string()>& readPreFiltroRegistro);

// 1-based position of the n-th place where `sub` begins in `text` (overlapping occurrences
// count), 0 when there are fewer. Positions count bytes of the UTF-8 text, so they fit
// std::string::substr on the same text.
std::size_t PosicaoOcorrencia(std::string_view sub, std::string_view text, int n);

// `pad` repeated in front of `text` until it is `length` characters long; text already
// longer is returned unchanged. Characters are counted as UTF-8 code points.
std::string CompletaEsquerda(std::string_view text, std::size_t length, char pad);

// A key read back from the client database as it is pasted into a source query: an optional
// minus and digits as is, anything else quoted. Callers skip blank keys. The run checks keys
// on their way in with pastedKey (PastedValues.h), which applies the same rule.
std::string preFilterKey(std::string_view key);
using KeyWriter = std::function<std::string(std::string_view key)>;

// The key list of the pre-filter: the seed ("0" unless a unit says otherwise), then "," + key
// for every key that is not blank, each written by `write`. A key that is an optional minus
// and digits goes in as is (codes of 19 digits exist, so it is never converted to a machine
// integer); any other key is quoted.
std::vector<std::string> preFilterList(const std::vector<std::string>& keys,
                                       std::string_view seed = "0",
                                       const KeyWriter& write = preFilterKey);

// " AND " + keyColumn + " NOT IN (" + every line of preFilterList followed by CR LF + ")",
// to be appended to a source query that ends in a condition.
std::string preFilterCondition(std::string_view keyColumn, const std::vector<std::string>& keys,
                               std::string_view seed = "0", const KeyWriter& write = preFilterKey);

// Checks for configuration values that are pasted into SQL text unquoted. std::nullopt when
// the value is fine, otherwise the message to log or show.
std::optional<std::string> checkSyncYear(std::string_view year);          // four digits
std::optional<std::string> checkStartMonth(std::string_view month);       // 1 to 12
std::optional<std::string> checkClientCode(std::string_view clientCode);  // positive integer

}  // namespace orvane::run
