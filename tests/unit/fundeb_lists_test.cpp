// The FUNDEB item's configured codes, joined into source query text only as whole numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entities/payroll/FundebLists.h"

using orvane::entities::integerList;
using orvane::entities::wholeNumber;

// Items are read between commas with the blanks around them dropped, and written back with a comma
// and one space: " 15007 ,15008" gives "15007, 15008". One unusable item refuses the whole list,
// so "15007," fails on its empty last item and an empty list gives nothing.
TEST(FundebLists, ListsOfWholeNumbersAreWrittenBackAndAnythingElseIsRefused) {
    struct Case {
        std::string list;
        std::optional<std::string> written;
    };
    const std::vector<Case> cases = {
        {"15007", "15007"},
        {" 15007 ,15008", "15007, 15008"},
        {"15007,", std::nullopt},
        {"", std::nullopt},
        {"15007) OR (1=1", std::nullopt},
        {"15007;DROP TABLE x", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(integerList(c.list), c.written) << "list \"" << c.list << "\"";
}

// No trimming happens here, so "4 " is refused although integerList accepts blanks around an item.
// The length limit refuses a 19-digit value even though it would fit in 64 bits.
TEST(FundebLists, AWholeNumberMayBeNegativeButNotEmptyOrTooLong) {
    EXPECT_EQ(wholeNumber("-4"), "-4");
    EXPECT_EQ(wholeNumber("0"), "0");
    EXPECT_EQ(wholeNumber("-"), std::nullopt);
    EXPECT_EQ(wholeNumber(""), std::nullopt);
    EXPECT_EQ(wholeNumber("1234567890123456789"), std::nullopt);
    EXPECT_EQ(wholeNumber("4 "), std::nullopt);
}
