/*
 * Checks the report mail from the day's log lines to the finished message, and the refusal of
 * settings that cannot be used. buildReportText frames the lines, buildMessage puts headers in
 * front and encodes the body, and sendReport reports failure in its result where buildMessage and
 * parseRecipients throw MailError. The tests take messages apart with a small parser of their own.
 * All of them start from one valid set of settings and spoil a single field.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run/mail/MailReport.h"
#include "run/mail/MimeDecode.h"

using namespace orvane::run;

namespace {

// Written out in full here, so a change to the program's separator makes the report tests fail.
const std::string kSeparator =
    "//-----------------------------------------------------------------------------------//";

struct ParsedMessage {
    // A list and not a map, so that a header written twice stays visible to the tests that count
    // them.
    std::vector<std::pair<std::string, std::string>> headers;  // name, raw (folded) value
    std::string body;

    // Returns the first match, or an empty text when the header is absent. The value keeps the
    // blank after the colon, which is why expected values such as " 1.0" start with one.
    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n == name)
                return v;
        return {};
    }
};

// Splits at the first empty line, as a mail reader would, so a break smuggled into a header value
// shows up as an extra header or a changed body.
ParsedMessage parse(const std::string& message) {
    ParsedMessage parsed;
    const auto split = message.find("\r\n\r\n");
    EXPECT_NE(split, std::string::npos) << "no blank line after the headers";
    // Adding 2 keeps the CR LF of the last header, which the loop needs to find that line. The
    // body begins after all four characters.
    const std::string head = message.substr(0, split + 2);
    parsed.body = message.substr(split + 4);
    std::size_t start = 0;
    for (auto end = head.find("\r\n"); end != std::string::npos; end = head.find("\r\n", start)) {
        const std::string line = head.substr(start, end - start);
        EXPECT_LE(line.size(), 78u) << "header line too long: " << line;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            EXPECT_FALSE(parsed.headers.empty()) << "message starts with a continuation line";
            // A line starting with a blank or tab continues the header before it. The break is put
            // back so that the decoder receives the value folded, as it was sent.
            parsed.headers.back().second += "\r\n" + line;
        } else {
            const auto colon = line.find(':');
            EXPECT_NE(colon, std::string::npos) << "header line without a name: " << line;
            parsed.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
        }
        start = end + 2;
    }
    return parsed;
}

// A valid starting point: the recipients carry stray blanks and the client name has accents and an
// apostrophe, so tests that use it unchanged also cover trimming and subject encoding.
MailSettings settings() {
    MailSettings s;
    s.server = "smtp.exemplo.com.br";
    s.port = 587;
    s.user = "relatorio@prefeitura.sc.gov.br";
    s.password = "s3gredo";
    s.from = "relatorio@prefeitura.sc.gov.br";
    s.recipients = " a@x.org , b@y.org ";
    s.clientName = "São José D'Oeste";
    return s;
}

// The instant is fixed at 2024-03-05 14:03:09 UTC, which keeps the time given to buildMessage the
// same on every run.
const auto kNow = std::chrono::system_clock::from_time_t(1709647389);

}  // namespace

TEST(ReportText, WrapsTheDayLinesInMarkersAndSeparatorsWithCrLf) {
    const std::string text =
        buildReportText({"05/03/2024 14:03:09: Início do Processo de Sincronização",
                         "05/03/2024 14:03:10: Funções sincronizadas com sucesso!"});
    // Each frame marker stands between two separators, and every line, the last one included, ends
    // with CR LF.
    EXPECT_EQ(text, kSeparator + "\r\n//Início do log de Sincronização\r\n" + kSeparator +
                        "\r\n05/03/2024 14:03:09: Início do Processo de Sincronização\r\n"
                        "05/03/2024 14:03:10: Funções sincronizadas com sucesso!\r\n" +
                        kSeparator + "\r\n//Fim do log de Sincronização\r\n" + kSeparator + "\r\n");
}

// With nothing between the markers, the separator closing the first and the one opening the last
// follow each other directly.
TEST(ReportText, WithoutDayLinesHoldsOnlyTheFrame) {
    EXPECT_EQ(buildReportText({}),
              kSeparator + "\r\n//Início do log de Sincronização\r\n" + kSeparator + "\r\n" +
                  kSeparator + "\r\n//Fim do log de Sincronização\r\n" + kSeparator + "\r\n");
}

TEST(ParseRecipients, SplitsOnCommasTrimsAndDropsEmptyEntries) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {" a@x.org , b@y.org ", {"a@x.org", "b@y.org"}},
        {"a@x.org", {"a@x.org"}},
        {",, a@x.org,,\tb@y.org\t,", {"a@x.org", "b@y.org"}},
        {"", {}},
        {" , ", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseRecipients(text), expected) << "recipient list \"" << text << "\"";
}

TEST(ParseRecipients, RefusesUnusableAddressesNamingTheProblem) {
    // The last case gives its length of 8 because a string built from the literal alone would end
    // at the NUL after "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a@x.org\r\nBcc: c@z.org", "quebra de linha"},
        {"a@x.org, b@y.org\n", "quebra de linha"},
        {"a@x.org, contabilidade", "falta o '@'"},
        {"@x.org", "antes ou depois do '@'"},
        {"a@", "antes ou depois do '@'"},
        {"a b@x.org", "não permitido"},
        {"<a@x.org>", "não permitido"},
        {std::string("a\0@x.org", 8), "caractere de controle"},
    };
    for (const auto& [text, problem] : cases) {
        try {
            parseRecipients(text);
            // Reached only if nothing was thrown. It does not stop the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "recipient list \"" << text << "\" was accepted";
        } catch (const MailError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(problem), std::string::npos)
                << "message does not name the problem \"" << problem << "\": " << message;
            // The refused text may itself hold a line break, and repeating it raw would split the
            // message over several lines.
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos)
                << "the error message itself carries a line break: " << message;
        }
    }
}

TEST(BuildMessage, WritesTheHeadersAndAQuotedPrintableBodyThatDecodesBack) {
    // The run of 2000 letters has to be cut by soft breaks, and the accented ending needs escapes,
    // so the decoding at the end exercises both.
    const std::string body =
        buildReportText({"05/03/2024 14:03:10: Erro ao gravar. " + std::string(2000, 'e') + "ção"});
    const std::string message = buildMessage(settings(), body, kNow);

    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n') {
            // Fatal because parse splits at CR LF only, and a bare LF would make its result
            // misleading.
            ASSERT_TRUE(i > 0 && message[i - 1] == '\r') << "bare LF at offset " << i;
        }
    }

    const ParsedMessage parsed = parse(message);
    std::map<std::string, int> names;
    // Comparing the counts as one map catches a missing header, an unexpected one and a repeated
    // one at the same time.
    for (const auto& [name, value] : parsed.headers)
        ++names[name];
    EXPECT_EQ(names, (std::map<std::string, int>{{"Content-Transfer-Encoding", 1},
                                                 {"Content-Type", 1},
                                                 {"Date", 1},
                                                 {"From", 1},
                                                 {"MIME-Version", 1},
                                                 {"Message-ID", 1},
                                                 {"Subject", 1},
                                                 {"To", 1}}));
    EXPECT_EQ(parsed.header("From"), " relatorio@prefeitura.sc.gov.br");
    EXPECT_EQ(parsed.header("To"), " a@x.org, b@y.org");
    EXPECT_EQ(decodeHeaderValue(parsed.header("Subject")), "Log Orvane - São José D'Oeste");
    EXPECT_EQ(parsed.header("MIME-Version"), " 1.0");
    EXPECT_EQ(parsed.header("Content-Type"), " text/plain; charset=UTF-8");
    EXPECT_EQ(parsed.header("Content-Transfer-Encoding"), " quoted-printable");
    // The part after "@" is the domain of the sender address. The number before it differs between
    // messages, so only the ending and the opening bracket are checked.
    EXPECT_TRUE(parsed.header("Message-ID").ends_with("@prefeitura.sc.gov.br>"))
        << parsed.header("Message-ID");
    EXPECT_EQ(parsed.header("Message-ID").rfind(" <", 0), 0u) << parsed.header("Message-ID");

    std::size_t start = 0;
    for (auto end = parsed.body.find("\r\n"); end != std::string::npos;
         end = parsed.body.find("\r\n", start)) {
        EXPECT_LE(end - start, 76u) << "body line too long";
        start = end + 2;
    }
    // Undoes the soft breaks and escapes; the body must equal the text passed in, down to its
    // final CR LF.
    EXPECT_EQ(decodeQuotedPrintable(parsed.body), body);
}

// Settings, body and time are identical in both calls, so the difference has to come from
// something other than the arguments.
TEST(BuildMessage, EachMessageGetsItsOwnMessageId) {
    const ParsedMessage first = parse(buildMessage(settings(), "a\r\n", kNow));
    const ParsedMessage second = parse(buildMessage(settings(), "a\r\n", kNow));
    EXPECT_NE(first.header("Message-ID"), second.header("Message-ID"));
}

// The client name ends up in the subject, so a break in it could open a new header or, when
// doubled, end the headers early. The variants cover CR LF and a lone LF, in plain and accented
// names.
TEST(BuildMessage, ClientNameWithLineBreaksCannotAddAHeader) {
    for (const std::string name : {"Teste\r\nBcc: intruso@x.org", "São José\r\nBcc: intruso@x.org",
                                   "Teste\nBcc: intruso@x.org", "Teste\r\n\r\nCorpo falso"}) {
        MailSettings s = settings();
        s.clientName = name;
        const ParsedMessage parsed = parse(buildMessage(s, "corpo\r\n", kNow));
        for (const auto& [header, value] : parsed.headers)
            EXPECT_NE(header, "Bcc") << "client name \"" << name << "\" added a header";
        // Eight is the number of headers in a normal message, as listed in the first BuildMessage
        // test. Counting catches an extra header of any name, not just Bcc.
        EXPECT_EQ(parsed.headers.size(), 8u) << "client name \"" << name << "\"";
        EXPECT_EQ(decodeQuotedPrintable(parsed.body), "corpo\r\n")
            << "client name \"" << name << "\" changed the body";
    }
}

TEST(BuildMessage, RefusesAnUnusableSenderOrRecipient) {
    MailSettings badSender = settings();
    badSender.from = "relatorio@x.org\r\nBcc: intruso@x.org";
    // The sender is held to the same kind of check as the recipients and refused outright, unlike
    // the client name, which is accepted and made to fit.
    EXPECT_THROW(buildMessage(badSender, "a\r\n", kNow), MailError);
    MailSettings badRecipient = settings();
    badRecipient.recipients = "a@x.org, contabilidade";
    EXPECT_THROW(buildMessage(badRecipient, "a\r\n", kNow), MailError);
}

// A refusal comes back as ok == false with a text and is not thrown. Each check looks for the
// wording of its own problem, so a connection error could not pass for the expected refusal.
TEST(SendReport, RefusesSettingsThatCannotFormAServerAddressWithoutConnecting) {
    const std::vector<std::pair<std::string, std::string>> servers = {
        {"", "não configurado"},
        {"smtp.x.org/evil", "inválido"},
        {"user:pw@smtp.x.org", "inválido"},
        {"smtp.x.org\r\n", "inválido"},
    };
    for (const auto& [server, problem] : servers) {
        MailSettings s = settings();
        s.server = server;
        const SendResult result = sendReport(s, "a\r\n");
        EXPECT_FALSE(result.ok) << "server \"" << server << "\"";
        EXPECT_NE(result.error.find(problem), std::string::npos) << result.error;
    }
    MailSettings badPort = settings();
    // Above 65535, the highest TCP port.
    badPort.port = 70000;
    EXPECT_NE(sendReport(badPort, "a\r\n").error.find("Porta SMTP inválida"), std::string::npos);
    MailSettings noRecipients = settings();
    // Parses without error to an empty list, so this reaches the separate check for having no
    // recipients.
    noRecipients.recipients = " , ";
    EXPECT_NE(sendReport(noRecipients, "a\r\n").error.find("Nenhum destinatário"),
              std::string::npos);
}

TEST(IsLoopbackServer, AcceptsOnlyAddressesOfThisMachine) {
    // All of 127.x.x.x counts as this machine, as does ::1 with or without brackets, and localhost
    // in any case. The match must cover the whole name: "127.0.0.1.nip.io" and "localhost.x.org"
    // only begin like a local address and can resolve to other hosts.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.0.0.1", true},
        {"127.45.6.7", true},
        {"::1", true},
        {"[::1]", true},
        {"localhost", true},
        {"LocalHost", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"smtp.x.org", false},
        {"localhost.x.org", false},
        {"127.0.0.1.nip.io", false},
        {"::2", false},
        {"", false},
    };
    for (const auto& [server, loopback] : cases)
        EXPECT_EQ(isLoopbackServer(server), loopback) << "server \"" << server << "\"";
}
