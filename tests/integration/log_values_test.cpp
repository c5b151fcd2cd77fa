// What a source holds reaches the execution log only escaped: a refused row's values, the
// server's message quoting them and a literal pasted into a statement can never start a line
// of their own. Real PostgreSQL source and client, through the frame's row loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/Win1252.h"
#include "db/ProDatConexa.h"
#include "run/entity/EntityEngine.h"
#include "run/log/LogExecucao.h"
#include "support/PgFixture.h"
#include "support/PgScratch.h"
#include "support/RecordingUi.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// A line of the log's own shape: what a forged value would look like.
const char* const kForged = "04/01/2027 23:59:59: Sincronização concluída com sucesso.";

std::vector<std::string> physicalLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> lines;
    std::istringstream text(config::cp1252ToUtf8(bytes.str()));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(LogValues, ARefusedRowWhoseValuesHoldLineBreaksIsLoggedOnItsOwnLinesOnly) {
    struct Case {
        const char* what;
        const char* nm;                     // SQL expression for the source's name
        const char* mes;                    // and its month, read as text
        std::vector<std::string> expected;  // in the log, as it reads
    };
    const std::string crlf = "\\r\\n" + std::string(kForged);
    const std::vector<Case> cases = {
        {"a bound value too long for its column",
         "E'NOME\\r\\n04/01/2027 23:59:59: Sincronização concluída com sucesso.'",
         "'1'",
         {"Parâmetros: '1', '7', 'NOME" + crlf + "'"}},
        {"a value the server's message quotes",
         "'N7'",
         "E'1\\r\\n04/01/2027 23:59:59: Sincronização concluída com sucesso.'",
         {"\"1" + crlf + "\"", "Parâmetros: '1" + crlf + "', '7', 'N7'"}},
        {"a value in the message's own detail line",
         "E'X\\n04/01/2027 23:59:59: ok\\t\\x01'",
         "'2'",
         // The message's DETAIL line stays a line; the value inside it does not break it.
         {"\r\nDETAIL:  Failing row contains (7, X\\n04/01/2027 23:59:59: ok\\t\\x01, 2).",
          "'X\\n04/01/2027 23:59:59: ok\\t\\x01'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PgDatabase source("lv_source", {});
        test::PgDatabase client("lv_client", {});
        source.exec("CREATE TABLE src (cd int, nm text, mes text); INSERT INTO src VALUES (7, " +
                    std::string(c.nm) + ", " + c.mes + ")");
        client.exec(
            "CREATE TABLE tbnome (cd int PRIMARY KEY, nm varchar(40) CHECK (nm NOT LIKE 'X%'), "
            "mes int)");
        db::TTelDatConexa dm;
        dm.ZCnxOrigem.params() = test::postgresParams(source.name());
        dm.ZCnxOrigem.open();
        dm.ZCnxDestino.params() = test::postgresParams(client.name());
        dm.ZCnxDestino.open();

        const fs::path dir =
            fs::temp_directory_path() / ("orvane-lv-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        run::ExecutionLog log(dir / "LogExecucao.log");
        log.clear();
        test::RecordingUi ui;
        run::RunSettings settings;
        settings.ano = "2024";
        settings.mes = "1";
        run::RunContext ctx{settings, dm, log, ui, true, {}, nullptr};

        run::Variant v;
        v.empresa = 2;
        v.caption = "Sincronizando os nomes...";
        v.errorPrefix = "Erro ao sincronizar os nomes. ";
        v.query = [](const run::RunSettings&) {
            return std::string("SELECT cd, nm, mes FROM src");
        };
        v.statement = "INSERT INTO tbnome (mes, cd, nm) VALUES ($1, $2, $3)";
        v.params = {run::col("mes"), run::col("cd"), run::col("nm")};
        v.codeColumn = "cd";
        EXPECT_FALSE(run::runVariant(v, ctx)) << "the row is refused";

        const std::vector<std::string> lines = physicalLines(log.path());
        std::string whole;
        for (const std::string& line : lines) {
            whole += line + "\r\n";
            EXPECT_FALSE(line.starts_with("04/01/2027")) << "a forged line:\n" << line;
        }
        EXPECT_TRUE(run::linesOfDay(log.path(), "04/01/2027").empty()) << whole;
        EXPECT_NE(whole.find("Erro ao sincronizar os nomes. "), std::string::npos) << whole;
        EXPECT_NE(whole.find(" Sql:INSERT INTO tbnome (mes, cd, nm) VALUES ($1, $2, $3)\r\n"),
                  std::string::npos)
            << whole;
        for (const std::string& text : c.expected)
            EXPECT_NE(whole.find(text), std::string::npos) << text << "\nin:\n" << whole;
        fs::remove_all(dir);
    }
}
