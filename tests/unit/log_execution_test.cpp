/*
 * Exercises the execution log through real files: the fixture gives a test its own temporary
 * folder and a clock it can set, and the test compares the raw bytes left on disk. Because log()
 * builds a new ExecutionLog on each call, tests with several writes also show that a fresh object
 * appends instead of truncating. Text goes in as UTF-8, is stored as Windows-1252 and comes back
 * from the day filter as UTF-8. The process-wide functions must be pointed at a path before use,
 * and the escaping functions are checked as plain text in, text out.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "run/log/ControlEscape.h"
#include "run/log/LogExecucao.h"

using namespace orvane::run;
namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

TimePoint localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 2024 and March are stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative flag lets mktime work out whether daylight saving applies on that date. The 0
    // left by the initializer would claim standard time and could shift the hour by one.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class ExecutionLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // string holds the name of the created folder afterwards.
        std::string pattern = (fs::temp_directory_path() / "orvane-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir / "LogExecucao.log";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A log whose clock reads `now`, which a test may move.
    ExecutionLog log() {
        // The lambda holds the fixture's pointer and reads `now` when the clock is asked, so the
        // returned log must not outlive the fixture.
        return ExecutionLog(path, [this] { return now; });
    }

    std::string bytesOnDisk() const {
        // A missing file gives an empty string, not an error. Binary mode keeps each CR LF as
        // stored, which the byte comparisons depend on.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    fs::path path;
    // Day, month, minute and second are single digits so that the expected stamp "05/03/2024
    // 14:07:09" also proves the zero padding.
    TimePoint now = localTime(2024, 3, 5, 14, 7, 9);
};

}  // namespace

TEST(ExecutionLogSeparator, IsTwoSlashesEightyThreeHyphensAndTwoSlashes) {
    ASSERT_EQ(kLogSeparator.size(), 87u);
    EXPECT_EQ(kLogSeparator, "//" + std::string(83, '-') + "//");
}

TEST_F(ExecutionLogTest, DatesEveryEntryExceptThoseBeginningWithTwoSlashes) {
    struct Case {
        std::string text;
        std::string line;
    };
    // Only two slashes at the very start suppress the date: one slash, or a blank before the
    // slashes, still gets it. The literal is split after \xED because a hex escape takes in every
    // hex digit that follows, and the "c" of "cio" is one.
    const Case cases[] = {
        {"//Início",
         "//In\xED"
         "cio\r\n"},
        {std::string(kLogSeparator), std::string(kLogSeparator) + "\r\n"},
        {"/uma barra", "05/03/2024 14:07:09: /uma barra\r\n"},
        {"Conexão efetuada", "05/03/2024 14:07:09: Conex\xE3o efetuada\r\n"},
        {" //com espaço", "05/03/2024 14:07:09:  //com espa\xE7o\r\n"},
        {"", "05/03/2024 14:07:09: \r\n"},
    };
    for (const Case& c : cases) {
        // Writes append, so without this the bytes of earlier cases would stand before the line
        // being compared.
        fs::remove(path);
        log().write(c.text);
        EXPECT_EQ(bytesOnDisk(), c.line) << "entry \"" << c.text << "\" written wrongly";
    }
}

TEST_F(ExecutionLogTest, MultiLineEntryIsDatedOnceAndFollowedByAnEmptyLine) {
    // The shape of an entity error line: the statement keeps its breaks and ends with one.
    log().write(
        "Erro ao sincronizar as Funções. ERRO: tipo inválido Sql:insert into t\r\n"
        "values ($1)\nreturning id\r\n");
    // The entry above already ends in CR LF and the log adds its own ending, which produces the
    // empty line. This second entry shows that dating resumes after it.
    log().write("seguinte");
    EXPECT_EQ(bytesOnDisk(),
              "05/03/2024 14:07:09: Erro ao sincronizar as Fun\xE7\xF5"
              "es. ERRO: tipo inv\xE1lido Sql:insert into t\r\n"
              "values ($1)\r\n"
              "returning id\r\n"
              "\r\n"
              "05/03/2024 14:07:09: seguinte\r\n")
        << "lone LF must become CR LF, only the first line dated, then one empty line";
}

TEST_F(ExecutionLogTest, StoresWindows1252AndMarksCharactersOutsideIt) {
    // The euro sign and œ become 0x80 and 0x9C, positions that Windows-1252 fills with printable
    // characters and Latin-1 does not. The last character takes three bytes in UTF-8 but must
    // leave a single question mark, so replacement goes by character and not by byte.
    log().write("//ÁÉÍÓÚ çã € œ 漢");
    EXPECT_EQ(bytesOnDisk(), "//\xC1\xC9\xCD\xD3\xDA \xE7\xE3 \x80 \x9C ?\r\n");
}

TEST_F(ExecutionLogTest, ClearCreatesAnEmptyFileAndEmptiesAnExistingOne) {
    log().clear();
    // Fatal on purpose, because file_size throws when the file does not exist.
    ASSERT_TRUE(fs::exists(path)) << "clearing a missing log must create it";
    EXPECT_EQ(fs::file_size(path), 0u);

    log().write("primeira");
    log().write("segunda");
    log().clear();
    EXPECT_EQ(fs::file_size(path), 0u) << "clearing must drop the previous run's lines";

    log().write("//depois");
    EXPECT_EQ(bytesOnDisk(), "//depois\r\n") << "writing after a clear appends from the start";
}

TEST_F(ExecutionLogTest, WritingIntoAMissingFolderThrowsWithThePath) {
    // Built outside the try block: construction must succeed even though the folder is missing,
    // and the failure belongs to write.
    ExecutionLog broken(dir / "nao-existe" / "LogExecucao.log");
    try {
        broken.write("x");
        FAIL() << "a log that cannot be opened must throw";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("nao-existe"), std::string::npos) << e.what();
    }
}

TEST_F(ExecutionLogTest, DayFilterKeepsOnlyDatedLinesOfThatDayAcrossMidnight) {
    now = localTime(2024, 12, 31, 23, 59, 59);
    log().write(std::string(kLogSeparator));
    log().write("Início do Processo de Sincronização");
    // Two seconds later but on another day. Both days end up in the same file, so the filter has
    // to tell them apart by the date that begins a line.
    now = localTime(2025, 1, 1, 0, 0, 1);
    log().write("Erro ao sincronizar. falhou Sql:select 1\r\nfrom t\r\n");
    log().write("Funções sincronizadas com sucesso!");

    EXPECT_EQ(linesOfDay(path, "31/12/2024"),
              std::vector<std::string>{"31/12/2024 23:59:59: Início do Processo de Sincronização"});
    // The extra parentheses keep the commas inside the braces from being read by the preprocessor
    // as macro argument separators.
    EXPECT_EQ(
        linesOfDay(path, "01/01/2025"),
        (std::vector<std::string>{"01/01/2025 00:00:01: Erro ao sincronizar. falhou Sql:select 1",
                                  "01/01/2025 00:00:01: Funções sincronizadas com sucesso!"}))
        << "separator, continuation and empty lines carry no date and must be left out";
    EXPECT_TRUE(linesOfDay(path, "02/01/2025").empty());
}

TEST_F(ExecutionLogTest, DayFilterOfAMissingLogIsEmpty) {
    EXPECT_TRUE(linesOfDay(path, "01/01/2025").empty());
}

TEST_F(ExecutionLogTest, ProcessWideLogWritesWhereItWasPointedAndNeverThrows) {
    // This path is process-wide state and stays set after the test ends, so another test that
    // calls GravaLog or LimpaLog has to set its own first.
    setExecutionLogPath(path);
    LimpaLog();
    GravaLog("//marcador");
    EXPECT_EQ(bytesOnDisk(), "//marcador\r\n");
    EXPECT_EQ(executionLog().path(), path);

    setExecutionLogPath(dir / "nao-existe" / "LogExecucao.log");
    // The same missing folder makes ExecutionLog::write throw, so the process-wide call has to
    // absorb the error itself.
    EXPECT_NO_THROW(GravaLog("perdida")) << "a lost log line must not stop a run";
    EXPECT_NO_THROW(LimpaLog());
}

TEST(ExecutionLogDefaults, LivesBesideTheExecutable) {
    // On Linux this link resolves to the running binary, so the expected folder is that of the
    // test program, whatever the working directory is.
    fs::path expected = fs::read_symlink("/proc/self/exe").parent_path() / "LogExecucao.log";
    EXPECT_EQ(defaultLogPath(), expected);
}

// What the log shows of a database message and of a statement: their own lines stay lines,
// what a value brings in is escaped.
TEST(LogEscapes, KeepTheTextsOwnLinesAndEscapeTheValuesLineBreaks) {
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    // For messages, a break stays before a label such as DETAIL: or POSIÇÃO: and before the caret
    // line, while a break inside a quoted value becomes visible text, with ESC written as \x1B.
    // For statements, only breaks inside a single-quoted literal are escaped. In 'a''\r\n04/01'
    // the doubled quote does not close the literal, so its break is escaped, while the one after
    // the closing parenthesis is kept.
    const Case cases[] = {
        {"the message's own detail and hint lines",
         orvane::run::escapeMessageValues(
             "ERROR:  x\nDETAIL:  Key (cd)=(1) already exists.\nHINT:  h"),
         "ERROR:  x\nDETAIL:  Key (cd)=(1) already exists.\nHINT:  h"},
        {"a translated label and the caret under a statement line",
         orvane::run::escapeMessageValues("ERRO:  x\nPOSIÇÃO: 3\nLINE 1: select 'a\n       ^"),
         "ERRO:  x\nPOSIÇÃO: 3\nLINE 1: select 'a\n       ^"},
        {"a quoted value's CR LF before a line of the log's shape",
         orvane::run::escapeMessageValues("ERROR:  bad: \"1\r\n04/01/2027 23:59:59: ok\""),
         "ERROR:  bad: \"1\\r\\n04/01/2027 23:59:59: ok\""},
        {"a value's line break before lower case or blanks",
         orvane::run::escapeMessageValues("ERROR:  \"a\nb\n  c\tz\x1b\""),
         "ERROR:  \"a\\nb\\n  c\\tz\\x1B\""},
        {"the statement's own lines",
         orvane::run::escapeLiteralControls("DELETE FROM t\r\nWHERE a = 1\n"),
         "DELETE FROM t\r\nWHERE a = 1\n"},
        {"a literal pasted into the statement",
         orvane::run::escapeLiteralControls("WHERE cd IN ('a''\r\n04/01', 'b')\nAND x"),
         "WHERE cd IN ('a''\\r\\n04/01', 'b')\nAND x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}
