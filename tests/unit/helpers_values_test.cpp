#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

using namespace orvane::run;
using orvane::db::Param;

namespace {
// A Param without a value, which is how the tables below write SQL NULL.
const Param null = std::nullopt;
}

TEST(BlankRule, TreatsOnlyBlanksAndControlCharactersAsBlank) {
    struct Case {
        std::string text;
        bool blank;
    };
    // The NUL case needs the count-and-character constructor, because a string built from a
    // literal would stop at the NUL and test the empty text again. The no-break space is two bytes
    // in UTF-8, and neither is a blank or an ASCII control character.
    const Case cases[] = {
        {"", true},     {" ", true},  {"\t\r\n ", true}, {std::string(1, '\0'), true},
        {"\x7F", true}, {"0", false}, {" a ", false},    {"\xC2\xA0", false},  // NBSP is text
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBlank(c.text), c.blank) << "text \"" << c.text << "\"";
}

TEST(BlankRule, TrimRemovesWhatIsBlankAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const std::string nbsp = "\xC2\xA0";
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\tLei nº 12\r\n", "Lei nº 12"},
        {" a  b ", "a  b"},                                // inner blanks stay
        {nbsp + "Ementa" + nbsp, nbsp + "Ementa" + nbsp},  // NBSP is text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text), c.trimmed) << "text \"" << c.text << "\"";
}

TEST(ValueHelpers, FollowTheAmountDateValueAndTextRules) {
    struct Case {
        const char* helper;
        // Plain function pointer, so a helper listed here must take a string_view and return a
        // Param. The name beside it serves only the failure message.
        Param (*fn)(std::string_view);
        std::string in;
        Param out;
    };
    // Amounts get a dot for the decimal comma, as in "10,5" to "10.5", with outer blanks kept.
    // Dates go through the same reversal that InverteData is tested for, but blank input gives
    // null here where InverteData hands the blank text back.
    const Case cases[] = {
        {"FormataNumeroSql", FormataNumeroSql, "1.234,56", "1.234.56"},
        {"FormataNumeroSql", FormataNumeroSql, "10,5", "10.5"},
        {"FormataNumeroSql", FormataNumeroSql, "-0,01", "-0.01"},
        {"FormataNumeroSql", FormataNumeroSql, " 7,0 ", " 7.0 "},  // never trimmed
        {"FormataNumeroSql", FormataNumeroSql, " ", null},
        {"FormataNumeroSql", FormataNumeroSql, "", null},
        {"FormataDataSql", FormataDataSql, "", null},
        {"FormataDataSql", FormataDataSql, "\t", null},
        {"FormataDataSql", FormataDataSql, "2024-01-05", "05/01/2024"},
        {"FormataDataSql", FormataDataSql, "31/12/2024", "2024/12/31"},
        {"ValorOuNull", ValorOuNull, "0", "0"},
        {"ValorOuNull", ValorOuNull, " 12", " 12"},
        {"ValorOuNull", ValorOuNull, "  ", null},
        {"TextoOuNull", TextoOuNull, "D'Ávila", "D'Ávila"},  // bound, so no quote doubling
        {"TextoOuNull", TextoOuNull, " Centro ", " Centro "},
        {"TextoOuNull", TextoOuNull, "\r\n", null},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.helper << "(\"" << c.in << "\")";
}

TEST(InverteData, SwapsDayFirstAndYearFirstDates) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"31/12/2024", "2024/12/31"},
        {"2024-12-31", "31/12/2024"},
        {"31-12-2024", "2024/12/31"},
        {"2024/12/31", "31/12/2024"},
        {"2024-12-31 10:20:30", "31/12/2024"},  // a time after the date is dropped
        {"05/01/2024 00:00:00", "2024/01/05"},
        {"", ""},
        {"   ", "   "},      // blank comes back unchanged
        {"2024", "//2024"},  // too short: the missing pieces are empty, no crash
        // A year of five digits is a year, not four digits and a stray one.
        {"05/01/12026", "12026/01/05"},
        {"12026-01-05", "05/01/12026"},
        // Before Christ stays before Christ, with or without a time.
        {"05/01/2026 BC", "2026/01/05 BC"},
        {"2026-01-05 BC", "05/01/2026 BC"},
        {"05/01/2026 10:20:30 BC", "2026/01/05 BC"},
        {"5/1/2024", "2024/1/5"},  // one-digit day and month
    };
    for (const Case& c : cases)
        EXPECT_EQ(InverteData(c.in), c.out) << "InverteData(\"" << c.in << "\")";
}

TEST(NomeDoMes, NamesTheTwelveMonthsAndNothingElse) {
    const char* names[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                           "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // Months count from 1 and the array from 0, hence m - 1. The checks after the loop cover the
    // neighbours 0 and 13, which give an empty name.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(NomeDoMes(m), names[m - 1]) << "month " << m;
    EXPECT_EQ(NomeDoMes(0), "");
    EXPECT_EQ(NomeDoMes(13), "");
    // The text overload reads the month as a number, so "3" and "03" name the same month.
    EXPECT_EQ(NomeDoMes(std::string_view("3")), "Março");
    EXPECT_EQ(NomeDoMes(std::string_view("03")), "Março");
    EXPECT_EQ(NomeDoMes(std::string_view("x")), "") << "a month that is not a number has no name";
}

TEST(TextHelpers, FindOccurrencesAndPadOnTheLeft) {
    struct Occ {
        std::string sub, text;
        int n;
        std::size_t pos;
    };
    // Positions count from 1, so 0 is free to mean not found. Occurrences may overlap: "aa" starts
    // at 1, 2 and 3 in "aaaa", and a fourth gives 0. In "1.2.3" the second dot is at 4. An empty
    // search text or an occurrence number of 0 also gives 0.
    const Occ occ[] = {
        {"aa", "aaaa", 1, 1}, {"aa", "aaaa", 2, 2}, {"aa", "aaaa", 3, 3}, {"aa", "aaaa", 4, 0},
        {"x", "abc", 1, 0},   {".", "1.2.3", 2, 4}, {"", "abc", 1, 0},    {"a", "abc", 0, 0},
    };
    for (const Occ& c : occ)
        EXPECT_EQ(PosicaoOcorrencia(c.sub, c.text, c.n), c.pos)
            << "PosicaoOcorrencia(\"" << c.sub << "\", \"" << c.text << "\", " << c.n << ")";

    struct Pad {
        std::string text;
        std::size_t length;
        char pad;
        std::string out;
    };
    // Padding never cuts, so "123456" survives a length of 5. "ção" has three characters but five
    // bytes in UTF-8; it gets two pads, where a count of bytes would add none.
    const Pad pads[] = {
        {"42", 5, '0', "00042"}, {"123456", 5, '0', "123456"}, {"12345", 5, '0', "12345"},
        {"", 3, ' ', "   "},     {"ção", 5, '*', "**ção"},  // counted in characters, not bytes
    };
    for (const Pad& c : pads)
        EXPECT_EQ(CompletaEsquerda(c.text, c.length, c.pad), c.out)
            << "CompletaEsquerda(\"" << c.text << "\", " << c.length << ")";
}

// There is no trimming or case folding, so "s" and "S " leave the filter off. The last check
// passes a callable that returns the value instead of the text itself.
TEST(PreFiltroAtivo, IsOnOnlyForExactlyCapitalS) {
    EXPECT_TRUE(PreFiltroAtivo(std::string_view("S")));
    for (const char* off : {"", "s", "N", " S", "S ", "SIM"})
        EXPECT_FALSE(PreFiltroAtivo(std::string_view(off))) << "value \"" << off << "\"";
    EXPECT_TRUE(PreFiltroAtivo([] { return std::string("S"); }));
}

// A check returns an error message for a refused value and nothing for an accepted one, the
// reverse of what a returned value often means. The year must be four digits, the month 1 to 12
// with an optional leading zero, and the client code a whole number above zero.
TEST(ConfigValueChecks, AcceptOnlyWhatIsSafeToPasteIntoSql) {
    struct Case {
        const char* check;
        std::optional<std::string> (*fn)(std::string_view);
        std::string value;
        bool ok;
    };
    const Case cases[] = {
        {"year", checkSyncYear, "2024", true},         {"year", checkSyncYear, "24", false},
        {"year", checkSyncYear, "20245", false},       {"year", checkSyncYear, "2024 ", false},
        {"year", checkSyncYear, "2024;--", false},     {"year", checkSyncYear, "", false},
        {"month", checkStartMonth, "1", true},         {"month", checkStartMonth, "01", true},
        {"month", checkStartMonth, "12", true},        {"month", checkStartMonth, "0", false},
        {"month", checkStartMonth, "13", false},       {"month", checkStartMonth, "-1", false},
        {"month", checkStartMonth, "1 or 1=1", false}, {"client", checkClientCode, "123", true},
        {"client", checkClientCode, "0", false},       {"client", checkClientCode, "-5", false},
        {"client", checkClientCode, "12a", false},     {"client", checkClientCode, "", false},
    };
    for (const Case& c : cases) {
        auto error = c.fn(c.value);
        // The negation turns "has an error" into "is accepted", to match the ok column.
        EXPECT_EQ(!error.has_value(), c.ok) << c.check << " \"" << c.value << "\"";
        if (error) {
            // For the empty values this holds whatever the message says, since searching for an
            // empty text succeeds at position 0.
            EXPECT_NE(error->find(c.value), std::string::npos)
                << "the message must show the refused value: " << *error;
        }
    }
}
