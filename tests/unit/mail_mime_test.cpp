#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "run/mail/Mime.h"
#include "run/mail/MimeDecode.h"

using namespace orvane::run;

namespace {

// Splits at CR LF only, so a lone CR or LF stays inside its line where later checks can catch it.
// Empty lines are kept, and an empty text gives no lines.
std::vector<std::string> splitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // After the loop, start is just behind the last CR LF, so it equals the size only when nothing
    // follows that break.
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF: " << text;
    return lines;
}

// A line of the given length cycling through accented and plain characters.
std::string accentedLine(std::size_t characters) {
    // Ten pieces of which four take two bytes, so ten characters are 14 bytes. The blank, the tab
    // and "=" are there because quoted-printable treats them specially.
    const std::vector<std::string> pieces = {"a", "ç", "ã", "é", " ", "=", "Ó", "x", "\t", "1"};
    std::string line;
    for (std::size_t i = 0; i < characters; ++i)
        line += pieces[i % pieces.size()];
    return line;
}

// Checks the form alone, not the content: at most 76 characters a line, no blank or tab at a
// line's end, and nothing but printable ASCII and tabs. A blank at a line's end may be stripped on
// the way, which is why it must be escaped.
void expectValidQuotedPrintable(const std::string& encoded) {
    for (const std::string& line : splitCrlf(encoded)) {
        EXPECT_LE(line.size(), 76u) << "quoted-printable line too long: " << line;
        if (!line.empty()) {
            EXPECT_NE(line.back(), ' ') << "line ends with a blank: " << line;
            EXPECT_NE(line.back(), '\t') << "line ends with a tab: " << line;
        }
        for (char c : line) {
            // Without the cast, bytes above 127 could be negative and would print as negative
            // numbers in the message.
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE((u >= 32 && u <= 126) || c == '\t')
                << "raw byte " << int(u) << " in quoted-printable line: " << line;
        }
    }
}

}  // namespace

TEST(QuotedPrintable, TwoThousandCharacterAccentedLineDecodesBackWithNoLineOver76) {
    const std::string body = "início\r\n" + accentedLine(2000) + "\r\nfim\r\n";
    const std::string encoded = encodeQuotedPrintable(body);
    expectValidQuotedPrintable(encoded);
    EXPECT_EQ(decodeQuotedPrintable(encoded), body) << "decoding the body did not give it back";
    // Ten characters of the long line encode to 32, so 2000 need 6400 and at least 85 lines of 76.
    // The bound of 30 leaves plenty of room while still proving that the line was cut.
    EXPECT_GT(splitCrlf(encoded).size(), 30u) << "the long line was not cut by soft breaks";
}

TEST(QuotedPrintable, EdgeCasesRoundTripAndStayWithinLineLimit) {
    const std::vector<std::string> cases = {
        "",
        "\r\n",
        "\r\n\r\n\r\n",
        "trailing blank \r\n",
        "trailing tab\t\r\n",
        std::string(76, 'x') + "\r\n",   // exactly the limit, no soft break needed
        std::string(77, 'x') + "\r\n",   // one over
        std::string(74, 'x') + "é\r\n",  // escape straddling the limit
        std::string(75, 'x') + " \r\n",  // encoded blank at the limit
        std::string(75, '=') + "\r\n",
        ".leading dot\r\n",
        accentedLine(2000) + "\r\n" + accentedLine(999) + "\r\n",
    };
    for (const std::string& body : cases) {
        const std::string encoded = encodeQuotedPrintable(body);
        // Names the body in failures raised inside expectValidQuotedPrintable, which does not know
        // which case it was given.
        SCOPED_TRACE("body: " + body);
        expectValidQuotedPrintable(encoded);
        EXPECT_EQ(decodeQuotedPrintable(encoded), body) << "round trip changed the body";
    }
}

// "á" is C3 A1 in UTF-8 and becomes two escapes. Blanks between words stay as they are, and only
// the one before the line break turns into =20.
TEST(QuotedPrintable, EscapesEqualsSignsNonAsciiAndLineEndBlanksOnly) {
    EXPECT_EQ(encodeQuotedPrintable("Olá mundo = 1\r\n"), "Ol=C3=A1 mundo =3D 1\r\n");
    EXPECT_EQ(encodeQuotedPrintable("fim \r\n"), "fim=20\r\n");
}

TEST(QuotedPrintable, BareLineFeedsAndAMissingFinalBreakBecomeCrLf) {
    EXPECT_EQ(encodeQuotedPrintable("a\nb\rc"), "a\r\nb\r\nc\r\n");
}

TEST(HeaderField, AsciiValueIsWrittenAsIs) {
    EXPECT_EQ(headerField("Subject", "Log Orvane - Prefeitura de Teste"),
              "Subject: Log Orvane - Prefeitura de Teste\r\n");
}

TEST(HeaderField, AccentedSubjectIsEncodedAndRoundTrips) {
    const std::string subject = "Log Orvane - São José D'Oeste";
    const std::string field = headerField("Subject", subject);
    // The prefix marks a UTF-8 word in Base64. The check is fatal because the lines below rely on
    // that form.
    ASSERT_EQ(field.rfind("Subject: =?UTF-8?B?", 0), 0u) << field;
    for (const std::string& line : splitCrlf(field))
        EXPECT_LE(line.size(), 78u) << "header line too long: " << line;
    // Nine is the length of "Subject: ", so only the value is passed on, with any folding still in
    // it.
    EXPECT_EQ(decodeHeaderValue(field.substr(9)), subject);
}

TEST(HeaderField, LongValuesFoldWithinLimitAndRoundTrip) {
    std::string accented;
    for (int i = 0; i < 40; ++i)
        accented += "Município de São José ";
    accented += "€😀";  // three- and four-byte characters near the end
    std::string ascii;
    for (int i = 0; i < 30; ++i)
        ascii += "Prefeitura Municipal ";
    // Holds no blank at all, so folding cannot rely on finding a gap between words.
    const std::string oneLongWord(120, 'w');

    for (const std::string& value : {accented, ascii, oneLongWord}) {
        SCOPED_TRACE(value);
        const std::string field = headerField("Subject", value);
        const std::vector<std::string> lines = splitCrlf(field);
        EXPECT_GT(lines.size(), 1u) << "a long value was not folded";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 78u) << "header line too long: " << lines[i];
            if (i > 0) {
                // A line of blanks alone must not appear, since unfolding could take it for the
                // end of the headers.
                EXPECT_TRUE(lines[i][0] == ' ' &&
                            lines[i].find_first_not_of(' ') != std::string::npos)
                    << "continuation line must start with a blank and hold text: " << lines[i];
            }
        }
        // The ASCII value ends with a blank, which the header does not keep, so the comparison
        // drops it too.
        std::string trimmed = value;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        EXPECT_EQ(decodeHeaderValue(field.substr(9)), trimmed);
    }
}

TEST(HeaderField, EncodedWordsHoldWholeCharactersAndAtMost75Characters) {
    std::string value;
    for (int i = 0; i < 60; ++i)
        value += "ção€";
    const std::string field = headerField("Subject", value);
    for (std::string line : splitCrlf(field)) {
        const auto open = line.find("=?");
        ASSERT_NE(open, std::string::npos) << line;
        // Cuts off the field name on the first line and the leading blank on the others, leaving
        // the encoded word alone for the length check.
        const std::string word = line.substr(open);
        EXPECT_LE(word.size(), 75u) << "encoded word too long: " << word;
        // Each word decodes on its own to text that starts and ends on a character boundary.
        const std::string decoded = decodeHeaderValue(word);
        ASSERT_FALSE(decoded.empty());
        // In UTF-8 the bytes 80 to BF, whose top two bits are 10, only continue a character.
        // Finding one at the front would mean the character was split between two words.
        EXPECT_NE(static_cast<unsigned char>(decoded.front()) & 0xC0, 0x80)
            << "encoded word starts inside a character";
        // Three bytes are enough because "€", the longest character used, has three. The shorter
        // case keeps substr within bounds.
        const std::string tail = decoded.substr(decoded.size() >= 3 ? decoded.size() - 3 : 0);
        EXPECT_TRUE(tail.ends_with("ç") || tail.ends_with("ã") || tail.ends_with("o") ||
                    tail.ends_with("€"))
            << "encoded word ends inside a character";
    }
    EXPECT_EQ(decodeHeaderValue(field.substr(9)), value);
}

TEST(HeaderField, LineBreaksInTheValueCannotStartAnotherHeader) {
    for (const std::string value :
         {"Teste\r\nBcc: intruso@x.org", "Teste\nBcc: intruso@x.org", "São\r\nBcc: intruso@x.org",
          "Teste\r\n\r\ncorpo falso", "Teste\rBcc: intruso@x.org"}) {
        const std::string field = headerField("Subject", value);
        const std::vector<std::string> lines = splitCrlf(field);
        // Starts at 1 because the first line is the field itself. A later line without a leading
        // blank would be read as a new header or as the end of the headers.
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(!lines[i].empty() && (lines[i][0] == ' ' || lines[i][0] == '\t'))
                << "value " << value << " produced a line of its own: " << lines[i];
        EXPECT_EQ(decodeHeaderValue(field.substr(9)).find_first_of("\r\n"), std::string::npos)
            << "a line break survived in the header value: " << field;
    }
}

// Folding puts CR LF before the blank that follows a comma, so joining the lines without their
// breaks gives the plain list back. An address cut in the middle would show up as an extra blank
// in the joined text.
TEST(AddressListField, ManyAddressesFoldAfterCommas) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 12; ++i)
        addresses.push_back("contabilidade" + std::to_string(i) + "@prefeitura.sc.gov.br");
    const std::string field = addressListField("To", addresses);
    std::string joined;
    for (const std::string& line : splitCrlf(field)) {
        EXPECT_LE(line.size(), 78u) << line;
        joined += line;
    }
    std::string expected = "To:";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        expected += " " + addresses[i] + (i + 1 < addresses.size() ? "," : "");
    EXPECT_EQ(joined, expected) << "unfolding did not give the address list back";
}

TEST(Rfc5322Date, FormatsLocalTimeWithItsOffset) {
    const auto when = std::chrono::system_clock::from_time_t(1709647389);  // 2024-03-05 14:03:09Z
    const char* saved = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(rfc5322Date(when), "Tue, 05 Mar 2024 14:03:09 +0000");
    // POSIX time zones count hours west of UTC as positive, so 3 means three hours behind: 14:03
    // becomes 11:03 with offset -0300. The next zone, -5:30, lies ahead and gives 19:33.
    setenv("TZ", "<-03>3", 1);
    // The C library may keep the old zone until tzset runs, so it follows each change of TZ,
    // including the final restore.
    tzset();
    EXPECT_EQ(rfc5322Date(when), "Tue, 05 Mar 2024 11:03:09 -0300");
    setenv("TZ", "<+0530>-5:30", 1);
    tzset();
    EXPECT_EQ(rfc5322Date(when), "Tue, 05 Mar 2024 19:33:09 +0530");
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
