// Values read back from the client database on their way into source-query text: the literal
// each server reads as the value, and the line that refuses a value no literal can hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/DbError.h"
#include "db/odbc/OdbcSession.h"
#include "run/entity/PastedValues.h"

using namespace orvane;
using db::BackslashRule;

namespace {

// The refusal messages repeat this text word for word after "lido de", so changing it means
// changing the expected messages too.
const char* const kOrigin = "shcontabil.tbplanocontabil, coluna cdcontacontabil";

// The message of the refusal, or "" when the value went in.
std::string refusal(const std::function<void()>& paste) {
    // Only DbError is turned into text. An exception of another type leaves the helper and fails
    // the test that called it.
    try {
        paste();
    } catch (const db::DbError& e) {
        // A wrong kind is recorded as a failure without ending the helper, so the message is still
        // returned and compared.
        EXPECT_EQ(e.kind(), db::ErrorKind::Value);
        return e.what();
    }
    return "";
}

}  // namespace

TEST(PastedValues, EachServerGetsALiteralItReadsAsTheValue) {
    struct Case {
        const char* what;
        std::string value;
        BackslashRule rule;
        std::string literal;
    };
    // Quotes are doubled under each rule, but backslashes only under Escape: the value a\'b\n,
    // where \n is a backslash and a letter, becomes 'a\\''b\\n'. Under LineContinuation a
    // backslash passes unchanged unless a line break follows it, and a lone carriage return does
    // not count as one.
    const std::vector<Case> cases = {
        {"quotes doubled", "it's", BackslashRule::Plain, "'it''s'"},
        {"a backslash is a character", "a\\'b\\", BackslashRule::Plain, "'a\\''b\\'"},
        {"escapes read: backslashes doubled", "a\\'b\\n", BackslashRule::Escape, "'a\\\\''b\\\\n'"},
        {"a backslash not before a line break", "a\\b\r\n", BackslashRule::LineContinuation,
         "'a\\b\r\n'"},
        {"a backslash before a lone carriage return", "a\\\rb", BackslashRule::LineContinuation,
         "'a\\\rb'"},
        {"accented text unchanged", "Água", BackslashRule::Escape, "'Água'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run::pastedText(c.value, kOrigin, c.rule), c.literal) << c.what;
}

TEST(PastedValues, AValueNoLiteralCanHoldFailsNamingWhereItWasRead) {
    struct Case {
        const char* what;
        std::function<void()> paste;
        std::string message;
    };
    // The explicit length in std::string("ab\0c", 4) keeps the bytes from the NUL onwards, which
    // the plain constructor would cut off. SQL Server drops a backslash and the line break after
    // it from a literal, so that pair cannot be written as it is and is refused. In the messages a
    // control byte appears as \x and two hex digits while a backslash stays single, so backslash,
    // LF reads \\x0A.
    const std::vector<Case> cases = {
        {"a NUL byte", [] { run::pastedText(std::string("ab\0c", 4), kOrigin); },
         "O valor \"ab\\x00c\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil "
         "contém um caractere nulo e não pode entrar na consulta da origem."},
        {"a NUL byte in a key", [] { run::pastedKey(std::string("1\0", 2), kOrigin); },
         "O valor \"1\\x00\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil "
         "contém um caractere nulo e não pode entrar na consulta da origem."},
        {"a backslash before a line break on SQL Server",
         [] { run::pastedText("a\\\nb", kOrigin, BackslashRule::LineContinuation); },
         "O valor \"a\\\\x0Ab\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil tem "
         "uma barra invertida antes de uma quebra de linha e não pode entrar na consulta da "
         "origem."},
        {"a backslash before CR LF on SQL Server",
         [] { run::pastedText("a\\\r\nb", kOrigin, BackslashRule::LineContinuation); },
         "O valor \"a\\\\x0D\\x0Ab\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil "
         "tem uma barra invertida antes de uma quebra de linha e não pode entrar na consulta da "
         "origem."},
        {"a number that is not one", [] { run::pastedNumber("2026) OR (1=1", kOrigin); },
         "O valor \"2026) OR (1=1\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil "
         "não é um número inteiro e não pode entrar na consulta da origem."},
        {"an empty number", [] { run::pastedNumber("", kOrigin); },
         "O valor \"\" lido de shcontabil.tbplanocontabil, coluna cdcontacontabil não é um "
         "número inteiro e não pode entrar na consulta da origem."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.paste), c.message) << c.what;
    // A number is pasted without quotes, so anything beyond digits and a leading minus would
    // become part of the query. That is why "2026) OR (1=1" and the empty text are refused above.
    EXPECT_EQ(run::pastedNumber("-19", kOrigin), "-19");
    EXPECT_EQ(run::pastedKey("0042", kOrigin), "0042") << "a whole number goes in as is";
    // Unlike pastedNumber, pastedKey does not refuse text that is not a whole number but falls
    // back to a quoted literal. The key with a NUL above takes that route too, which is why it
    // gets the NUL message and not the one about integers.
    EXPECT_EQ(run::pastedKey("1.5", kOrigin), "'1.5'");
}

TEST(PastedValues, TheTableNamedIsTheFirstOneTheClientQueryReads) {
    EXPECT_EQ(run::tableReadBy("SELECT cdmetafisica FROM shcontabil.tbmetafisica"),
              "shcontabil.tbmetafisica");
    // Runs of blanks around FROM, the alias after the table and the later join must not change the
    // answer.
    EXPECT_EQ(run::tableReadBy("SELECT   ct.nome,   tj.nr  FROM    shglobal.tbtextojuridico tj "
                               "INNER JOIN   shglobal.vwcategoria ct ON 1=1"),
              "shglobal.tbtextojuridico");
    // The keyword matches in lower case as well, and the closing semicolon is not part of the
    // name.
    EXPECT_EQ(run::tableReadBy("select x from shcontabil.tbplano;"), "shcontabil.tbplano");
    // FROM has to match as a whole word, otherwise the column fromage would be taken for the
    // keyword.
    EXPECT_EQ(run::tableReadBy("SELECT fromage FROM t WHERE a = 1"), "t");
}

TEST(OdbcSession, TheReportedServerDecidesHowItsSessionIsSetUp) {
    struct Case {
        const char* kind;
        const char* dbms;
        bool statement;
        BackslashRule rule;
    };
    // The name the server reports outranks the configured kind: "mssql" with a reported
    // "PostgreSQL" is set up as PostgreSQL. When the reported name is empty the kind decides, so
    // "ASA9" still gets Escape.
    const std::vector<Case> cases = {
        {"odbc", "PostgreSQL", true, BackslashRule::Plain},
        {"mssql", "PostgreSQL", true, BackslashRule::Plain},
        {"odbc", "MySQL", true, BackslashRule::Plain},
        {"odbc", "SQL Anywhere", false, BackslashRule::Escape},
        {"ASA9", "Adaptive Server Anywhere", false, BackslashRule::Escape},
        {"ASA9", "", false, BackslashRule::Escape},
        {"mssql", "Microsoft SQL Server", false, BackslashRule::LineContinuation},
        {"odbc", "Microsoft SQL Server", false, BackslashRule::LineContinuation},
        {"oracle", "Oracle", false, BackslashRule::Plain},
    };
    for (const Case& c : cases) {
        const db::odbc::SessionSetUp setUp = db::odbc::sessionSetUp(c.kind, c.dbms);
        // Only the presence of a set-up statement is checked here, not its text.
        EXPECT_EQ(!setUp.statement.empty(), c.statement) << c.kind << " " << c.dbms;
        EXPECT_EQ(setUp.backslash, c.rule) << c.kind << " " << c.dbms;
    }
}
