/*
 * Small builders the payroll units combine: SQL fragments for the managing unit and for clearing
 * months, and the normalising of month and regime settings.
 */
#include "entities/payroll/PayrollParts.h"

namespace orvane::entities {

std::string unitByCode(int n) {
    return "(SELECT idunidadegestorafolha FROM shsincronizacao.tbunidadegestorafolha WHERE "
           "cdunidadegestorafolha = $" +
           std::to_string(n) + ")";
}

run::Clearing monthClearing(const std::string& table, std::string prefix) {
    // The table name is captured by value because the lambda runs after this function returns.
    // With month 3 it deletes months 3 to 12 of that year and leaves other years alone.
    return run::Clearing{std::move(prefix), {[table](const run::RunSettings& s) {
                             return "DELETE FROM   shsincronizacao." + table +
                                    " WHERE   cdanoexercicio = " + s.ano + " AND " +
                                    "  cdmesreferencia >= " + s.mes + " ";
                         }}};
}

std::string twoDigitMonth(const std::string& month) {
    return month.size() < 2 ? "0" + month : month;
}

std::vector<std::string> regimeCodes(const std::string& list) {
    std::vector<std::string> codes;
    std::string code;
    // The added comma closes the last code, which would otherwise be lost: "1,3" is read as
    // "1,3,".
    for (char c : list + ",") {
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!code.empty())
                codes.push_back(code);
            code.clear();
        } else {
            code += c;
        }
    }
    if (codes.empty())
        codes.push_back("0");
    return codes;
}

}  // namespace orvane::entities
