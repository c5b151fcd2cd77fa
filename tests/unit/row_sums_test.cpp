// Summing source rows per destination key before they are written, and dropping the periods
// the clearing kept: the amounts must come out exact, in the order keys are first met.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/entity/Entity.h"
#include "run/entity/RowSums.h"
#include "support/ResultText.h"

using namespace orvane;
using namespace orvane::run;

namespace {

db::ResultSet table(std::vector<std::string> columns,
                    const std::vector<std::vector<std::string>>& rows) {
    db::ResultSet r;
    r.columns = std::move(columns);
    for (const auto& row : rows) {
        std::vector<bool> nulls;
        std::vector<std::string> values;
        for (const std::string& v : row) {
            nulls.push_back(v == "\\N");
            values.push_back(v == "\\N" ? "" : v);
        }
        r.addRow(values, nulls);
    }
    r.finish();
    return r;
}

std::string text(const db::ResultSet& r) {
    return test::resultText(r);
}

}  // namespace

TEST(RowSums, DecimalsAddExactlyWhateverTheirSignsAndScales) {
    struct Case {
        std::string a, b, sum;
    };
    const std::vector<Case> cases = {
        {"0.1", "0.2", "0.3"},
        {"12.5", "-3", "9.5"},
        {"-10.25", "10.25", "0.00"},
        {"-1", "-2.50", "-3.50"},
        {"99999999999999999.99", "0.01", "100000000000000000.00"},
        {".75", "1", "1.75"},
        {"3", "-7.1", "-4.1"},
        {"abc", "1", ""},
        {"1,5", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addDecimals(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(RowSums, RowsOfOneKeyBecomeOneRowAndKeptPeriodsAreDropped) {
    const db::ResultSet rows =
        table({"cdunidadegestora", "cdvinculorecurso", "cdmesreferencia", "vlsaldo"},
              {
                  {"1", "100", "0", "50.00"},  // opening: kept by the clearing
                  {"1", "100", "4", "10.10"},  // two entry dates of April
                  {"2", "100", "4", "7"},
                  {"1", "100", "4", "-0.10"},
                  {"1", "\\N", "5", "\\N"},  // no link, no amount yet
                  {"1", "\\N", "5", "3.5"},
                  {"1", "100", "3", "1.00"},  // below the start month
              });
    EXPECT_EQ(text(sumPerKey(rows, {"vlsaldo"}, "cdmesreferencia", 4)),
              "1|100|4|10.00\n"
              "2|100|4|7\n"
              "1|\\N|5|3.5\n")
        << "one row per key in first-met order, NULL adds nothing, periods below 4 dropped";
    EXPECT_EQ(text(sumPerKey(rows, {"vlsaldo"})).substr(0, 13), "1|100|0|50.00")
        << "without a period column nothing is dropped";
    EXPECT_THROW(sumPerKey(rows, {"vlvalor"}), std::exception) << "a column the query lacks";
}
