/*
 * Sends reports through sendReport to real SMTP servers and checks what arrived, or that nothing
 * did. Most settings come from one helper that points at the server described by the test
 * environment; each test then changes the few fields it is about. A random token in the report
 * body lets a test find its own message among those the server keeps. The tests for encrypted
 * delivery are skipped unless the environment says STARTTLS is offered. The refusal of clear text
 * needs a server without it, so that test starts its own as a child process.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run/mail/MailReport.h"
#include "run/mail/MimeDecode.h"
#include "support/SmtpInbox.h"
#include "support/TestEnv.h"

using namespace orvane::run;
using orvane::test::delivered;
using orvane::test::Received;
namespace fs = std::filesystem;

namespace {

// Distinctive on purpose: the failure tests search error texts for it, and a match must mean the
// password leaked.
const std::string kPassword = "senha-de-teste-7Hq";

// Two random draws make a clash with a message left by an earlier run very unlikely. The same
// token also names the temporary Maildir.
std::string uniqueToken() {
    std::random_device device;
    return "tok" + std::to_string(device()) + std::to_string(device());
}

bool startTlsOffered() {
    const char* flag = std::getenv("ORVANE_TEST_SMTP_STARTTLS");
    // The null check comes first because building a std::string from a null pointer is undefined.
    // A value other than exactly 1 counts as not offered.
    return flag != nullptr && std::string(flag) == "1";
}

MailSettings testServerSettings() {
    const auto server = orvane::test::smtp();
    MailSettings s;
    s.server = server.host;
    s.port = server.port;
    s.user = "relatorio";
    s.password = kPassword;
    s.from = "relatorio@prefeitura.test";
    // The spaces around the addresses are deliberate: the first test expects two trimmed
    // recipients in the envelope.
    s.recipients = " a@x.org , b@y.org ";
    s.clientName = "São José D'Oeste";
    // The CA path is demanded only when TLS is offered, so a plain test server needs no such
    // variable.
    if (startTlsOffered())
        s.caFile = orvane::test::requiredEnv("ORVANE_TEST_SMTP_CA");
    return s;
}

// Builds one line of over 2000 characters. The ten pieces repeat 200 times and mix two-byte
// letters, spaces, tabs and "=", the escape character of quoted-printable, so line folds land on
// awkward places and a bad cut shows in the decoded body.
std::string longErrorLine() {
    const std::vector<std::string> pieces = {"ç", "ã", "é", "a", " ", "=", "Ó", "x", "\t", "1"};
    std::string line = "05/03/2024 14:03:10: Erro ao gravar Despesas. ";
    for (int i = 0; i < 2000; ++i)
        line += pieces[i % pieces.size()];
    return line + " Sql:insert into shcontabil.tbdespesa values ($1)";
}

std::string reportWith(const std::string& token) {
    return buildReportText({"05/03/2024 14:03:09: Início do Processo de Sincronização",
                            "05/03/2024 14:03:09: marca " + token, longErrorLine()});
}

// Binding to port 0, left by the zeroed address, makes the kernel pick an unused port. Closing the
// socket gives it up again, so the caller can start a server there or count on a refused
// connection.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    // Reads back the port the kernel chose; until this call addr still holds 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A successful connect is not enough: the server must also send 220, the SMTP code for ready.
bool greets(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        char buf[4] = {};
        // MSG_WAITALL keeps recv from returning after one or two bytes while the code is still
        // arriving.
        ok = recv(fd, buf, 3, MSG_WAITALL) == 3 && std::string(buf, 3) == "220";
        // A polite end to the session. MSG_NOSIGNAL turns a closed connection into an error
        // return; otherwise SIGPIPE could end the whole test program.
        send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
    }
    close(fd);
    return ok;
}

// Debian's aiosmtpd started as a plain SMTP server (no STARTTLS) that keeps what it receives
// in a Maildir; stopped when the test ends.
class PlainSmtpServer {
  public:
    PlainSmtpServer()
        : maildir_(fs::temp_directory_path() / ("orvane-plain-smtp-" + uniqueToken())) {
        port_ = freeLoopbackPort();
        const std::string listen = "127.0.0.1:" + std::to_string(port_);
        pid_ = fork();
        if (pid_ == 0) {
            // On success execl replaces the child and does not return. The argument list is
            // variadic, so its end must be a null of pointer type, hence the cast.
            execl("/usr/bin/python3", "python3", "-m", "aiosmtpd", "-n", "-c",
                  "aiosmtpd.handlers.Mailbox", "-l", listen.c_str(), maildir_.c_str(),
                  static_cast<char*>(nullptr));
            // Reached when python3 could not be started. _exit skips the exit handlers and
            // buffered output the child copied from the test program.
            _exit(127);
        }
        // Up to 200 tries with 50 ms between them, about ten seconds of waiting. A server that
        // does not come up is not reported here, so a test must check ready() first.
        for (int attempt = 0; attempt < 200 && !greets(port_); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~PlainSmtpServer() {
        // The guard covers a failed fork: kill with -1 would signal every process the user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waits for the child to end, so it leaves no zombie and no longer writes into the
            // directory removed below.
            waitpid(pid_, nullptr, 0);
        }
        // The overload with an error code does not throw on file system errors, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all(maildir_, ignored);
    }
    int port() const { return port_; }
    bool ready() const { return greets(port_); }
    // Counts the messages kept since the server started, in both Maildir folders. A folder that
    // does not exist sets ec and counts as zero.
    std::size_t storedMessages() const {
        std::size_t n = 0;
        for (const char* sub : {"new", "cur"}) {
            std::error_code ec;
            for (auto it = fs::directory_iterator(maildir_ / sub, ec);
                 !ec && it != fs::directory_iterator(); ++it)
                ++n;
        }
        return n;
    }

  private:
    fs::path maildir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace

TEST(MailSend, AccentedReportWithALongErrorLineArrivesIntactWithOneRcptPerRecipient) {
    MailSettings s = testServerSettings();
    // Clear text is allowed only where the server has no STARTTLS; otherwise this test uses the
    // encrypted route.
    s.allowPlainLoopback = !startTlsOffered();
    const std::string token = uniqueToken();
    const std::string body = reportWith(token);

    const SendResult result = sendReport(s, body);
    ASSERT_TRUE(result.ok) << "sending failed: " << result.error;

    const std::vector<Received> messages = delivered(token);
    ASSERT_EQ(messages.size(), 1u) << "the server did not store exactly one message";
    const Received& m = messages.front();
    EXPECT_EQ(m.subject, "Log Orvane - São José D'Oeste");
    EXPECT_EQ(m.body, body) << "the decoded body differs from the report sent";
    EXPECT_NE(m.envelope.find(R"("rcpt_tos": ["a@x.org", "b@y.org"])"), std::string::npos)
        << "each recipient should be its own RCPT: " << m.envelope;
    EXPECT_NE(m.envelope.find(R"("mail_from": "relatorio@prefeitura.test")"), std::string::npos)
        << m.envelope;
    EXPECT_NE(m.envelope.find(R"("auth_login": "relatorio")"), std::string::npos)
        << "the account did not log in: " << m.envelope;
    std::istringstream lines(m.rawData);
    // getline removes the line feed but keeps the carriage return, so the limit is 78 + 1 = 79
    // bytes.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << "a line of the message as sent exceeds 78 characters + CR";
}

TEST(MailSend, WithTheTestCaTheMessageGoesOverVerifiedStartTls) {
    if (!startTlsOffered())
        GTEST_SKIP() << "the test SMTP server offers no STARTTLS (ORVANE_TEST_SMTP_STARTTLS)";
    MailSettings s = testServerSettings();
    // With clear text ruled out, a missing or failed STARTTLS must fail the send instead of
    // falling back.
    s.allowPlainLoopback = false;
    s.server = "localhost";  // the name in the server certificate, checked with the host
    const std::string token = uniqueToken();

    const SendResult result = sendReport(s, reportWith(token));
    ASSERT_TRUE(result.ok) << "sending over STARTTLS failed: " << result.error;
    const std::vector<Received> messages = delivered(token);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().envelope.find(R"("tls": true)"), std::string::npos)
        << "the message did not travel over TLS: " << messages.front().envelope;
}

TEST(MailSend, WithoutTheCaTheCertificateIsRefusedAndNothingIsDelivered) {
    if (!startTlsOffered())
        GTEST_SKIP() << "the test SMTP server offers no STARTTLS (ORVANE_TEST_SMTP_STARTTLS)";
    // Allowing plain loopback must not rescue a failed certificate check, so both values have to
    // end in refusal.
    for (bool allowPlain : {false, true}) {
        MailSettings s = testServerSettings();
        s.caFile.clear();  // the system store does not know the test CA
        s.allowPlainLoopback = allowPlain;
        const std::string token = uniqueToken();

        const SendResult result = sendReport(s, reportWith(token));
        EXPECT_FALSE(result.ok) << "an unverifiable certificate was accepted (allowPlain "
                                << allowPlain << ")";
        EXPECT_NE(result.error.find("certificate"), std::string::npos)
            << "the error does not say the certificate failed: " << result.error;
        EXPECT_EQ(result.error.find(kPassword), std::string::npos)
            << "the error shows the password";
        EXPECT_TRUE(delivered(token).empty()) << "a message was delivered despite the failure";
    }
}

TEST(MailSend, AServerWithoutStartTlsIsRefusedUnlessPlainLoopbackIsAllowed) {
    PlainSmtpServer server;
    ASSERT_TRUE(server.ready()) << "the plain aiosmtpd server did not start";
    MailSettings s = testServerSettings();
    s.port = server.port();
    s.user.clear();  // this server offers no login

    s.allowPlainLoopback = false;
    const SendResult refused = sendReport(s, reportWith(uniqueToken()));
    EXPECT_FALSE(refused.ok) << "the report went out in clear";
    EXPECT_NE(refused.error.find("SSL"), std::string::npos)
        << "the error does not say TLS was unavailable: " << refused.error;
    EXPECT_EQ(server.storedMessages(), 0u) << "the server stored the message sent in clear";

    s.allowPlainLoopback = true;
    const SendResult allowed = sendReport(s, reportWith(uniqueToken()));
    EXPECT_TRUE(allowed.ok) << "plain SMTP to loopback was refused although allowed: "
                            << allowed.error;
    // The count covers both sends, so exactly one also confirms that the refused report did not
    // arrive late.
    EXPECT_EQ(server.storedMessages(), 1u);
}

TEST(MailSend, AnUnreachableServerFailsWithTheLibraryDetailButNeverThePassword) {
    MailSettings s = testServerSettings();
    s.port = freeLoopbackPort();  // nothing listens there
    const SendResult result = sendReport(s, reportWith(uniqueToken()));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Falha ao enviar o e-mail"), std::string::npos) << result.error;
    // The port is part of the connection detail, which shows that the library's message was passed
    // on.
    EXPECT_NE(result.error.find(std::to_string(s.port)), std::string::npos)
        << "the error lacks the connection detail: " << result.error;
    EXPECT_EQ(result.error.find(kPassword), std::string::npos) << "the error shows the password";
}
