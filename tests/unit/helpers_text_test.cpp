#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/persons/UniCadPessoa.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

using namespace orvane::run;

TEST(UpperCp1252, UpperCasesTheWindows1252LettersOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Both sides are UTF-8 text, yet only letters whose capital exists in Windows-1252 change,
    // which is why "ß" and "µ" stay. The stray-byte literals are split after \xFF because the "b"
    // would otherwise be read as another hex digit.
    const Case cases[] = {
        {"abc xyz", "ABC XYZ"},
        {"ç", "Ç"},
        {"àáâãäåæèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
        {"ÿ", "Ÿ"},
        {"š ž œ", "Š Ž Œ"},
        {"ß", "ß"},
        {"÷", "÷"},
        {"µ", "µ"},
        {"ā ə ω", "ā ə ω"},  // outside Windows-1252: unchanged
        {"São João D'Ávila 123", "SÃO JOÃO D'ÁVILA 123"},
        {"€ – ’", "€ – ’"},
        {std::string("a\xFF"
                     "b"),
         std::string("A\xFF"
                     "B")},  // stray byte kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperCp1252(c.in), c.out) << "UpperCp1252(\"" << c.in << "\")";
}

TEST(QuotedStr, WrapsInSingleQuotesAndDoublesInnerOnes) {
    EXPECT_EQ(QuotedStr("abc"), "'abc'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(QuotedStr("D'Ávila"), "'D''Ávila'");
    EXPECT_EQ(QuotedStr("'; drop table x; --"), "'''; drop table x; --'");
}

TEST(PreFilter, BuildsTheNotInListFromTheKeysReadBack) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> lines;
    };
    // The first line is the seed and each later one brings its own comma, so the list is valid SQL
    // even with no keys. Only an optional minus followed by digits goes in bare; "+5" and "-" are
    // quoted, and the quote in A'B is doubled.
    const Case cases[] = {
        {"no keys", {}, {"0"}},
        {"integers", {"1", "-2", "30"}, {"0", ",1", ",-2", ",30"}},
        {"19-digit code", {"1234567890123456789"}, {"0", ",1234567890123456789"}},
        {"non-numeric",
         {"1.1.01", "A'B", "-", "+5"},
         {"0", ",'1.1.01'", ",'A''B'", ",'-'", ",'+5'"}},
        {"blank skipped", {"", " ", "7", "\t"}, {"0", ",7"}},
        {"untrimmed key quoted as is", {" 8"}, {"0", ",' 8'"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preFilterList(c.keys), c.lines) << c.what;
}

TEST(PreFilter, AppendsOneCrLfEndedLinePerKey) {
    EXPECT_EQ(preFilterCondition("cdunidade", {}), " AND cdunidade NOT IN (0\r\n)");
    EXPECT_EQ(preFilterCondition("e.cdconta", {"10", "x"}),
              " AND e.cdconta NOT IN (0\r\n,10\r\n,'x'\r\n)");
    EXPECT_EQ(preFilterCondition("pgrcodigo", {"0", "5"}, "-1"),
              " AND pgrcodigo NOT IN (-1\r\n,0\r\n,5\r\n)")
        << "a unit's own seed replaces the 0, so a stored code 0 is still left out";
}

// Every cut and count of text the units make goes by characters: an accented letter at the
// edge is kept whole or left out whole, never split into bytes that are no UTF-8.
TEST(TextCuts, CountCharactersNeverBytes) {
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {"a house number cut at 15", Copy("12345678901234é56", 1, 15), "12345678901234é"},
        {"a cut inside the text", Copy("São João", 3, 4), "o Jo"},
        {"a cut from an accented letter", Copy("Ação", 2, 2), "çã"},
        {"a cut past the end", Copy("pé", 2, 10), "é"},
        {"a cut starting past the end", Copy("pé", 3, 1), ""},
        {"a revenue account without its first digit", Copy("4112ã", 2, 18), "112ã"},
        {"characters counted", std::to_string(CharCount("Município D'Água")), "16"},
        {"padding counts characters", CompletaEsquerda("ção", 5, '0'), "00ção"},
        {"a document padded and laid out by characters",
         orvane::entities::publicaDocument("F", "12345678é"), "001.234.567-8é"},
        {"a document as long as its layout",
         orvane::entities::publicaDocument("J", "1234567890123é"), "12.345.678/9012-3é"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}
