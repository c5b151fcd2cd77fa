// e-Pública's regime lists of the employer's contribution: one code per item, whatever
// separates them, and regime 0 for a blank list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/payroll/PayrollParts.h"

using orvane::entities::regimeCodes;

TEST(RegimeList, ItemsSplitAtCommasAndBlankRunsWithEmptyItemsSkipped) {
    struct Case {
        std::string list;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"1,3", {"1", "3"}},      {"1,,3", {"1", "3"}}, {"1 3", {"1", "3"}},
        {" 1 ,  3 ", {"1", "3"}}, {"2", {"2"}},         {"", {"0"}},
        {"   ", {"0"}},           {",", {"0"}},         {"1,2,3,4", {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regimeCodes(c.list), c.codes) << "list \"" << c.list << "\"";
}
