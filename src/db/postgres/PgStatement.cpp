#include "db/postgres/PgStatement.h"

#include <string_view>

namespace orvane::db::postgres {

bool endsSession(const PGresult* result) {
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    return severity != nullptr &&
           (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC");
}

PgStatement::PgStatement(const std::string& sql, const Params& params, const PgTextCodec& codec)
    : text_(codec.toServer(sql)) {
    // Converted copies are only needed for a Windows-1252 connection; reserve first so the
    // pointers taken below stay valid.
    if (codec.windows1252())
        converted_.reserve(params.size());
    pointers_.reserve(params.size());
    for (const Param& param : params) {
        if (!param) {
            pointers_.push_back(nullptr);
        } else if (codec.windows1252()) {
            converted_.push_back(codec.toServer(*param));
            pointers_.push_back(converted_.back().c_str());
        } else {
            pointers_.push_back(param->c_str());
        }
    }
}

}  // namespace orvane::db::postgres
