// What a source holds reaches the execution log only escaped: a refused row's values and the
// server's message quoting them can never start a line of their own. Real PostgreSQL source
// and client, through the frame's row loop.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/log/LogExecucao.h"
#include "support/PgFixture.h"
#include "support/PgScratch.h"
#include "support/VariantRun.h"

using namespace orvane;

TEST(LogValues, ARefusedRowWhoseValuesHoldLineBreaksIsLoggedOnItsOwnLinesOnly) {
    // A value shaped like a line of the log itself.
    const std::string forged = "04/01/2027 23:59:59: Sincronização concluída com sucesso.";
    const std::string escaped = "\\r\\n" + forged;
    struct Case {
        const char* what;
        std::string nm;                     // SQL expression for the source's name
        std::string mes;                    // and its month, read as text
        std::vector<std::string> expected;  // in the log, as it reads
    };
    const std::vector<Case> cases = {
        {"a bound value too long for its column",
         "E'NOME\\r\\n" + forged + "'",
         "'1'",
         {"Parâmetros: '1', '7', 'NOME" + escaped + "'"}},
        {"a value the server's message quotes",
         "'N7'",
         "E'1\\r\\n" + forged + "'",
         {"\"1" + escaped + "\"", "Parâmetros: '1" + escaped + "', '7', 'N7'"}},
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
                    c.nm + ", " + c.mes + ")");
        client.exec(
            "CREATE TABLE tbnome (cd int PRIMARY KEY, nm varchar(40) CHECK (nm NOT LIKE 'X%'), "
            "mes int)");
        test::VariantRun item(test::postgresParams(source.name()),
                              test::postgresParams(client.name()));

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
        EXPECT_FALSE(item.run(v)) << "the row is refused";

        const std::string log = item.logText();
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.starts_with("04/01/2027")) << "a forged line:\n" << line;
        EXPECT_TRUE(run::linesOfDay(item.logPath(), "04/01/2027").empty()) << log;
        EXPECT_NE(log.find("Erro ao sincronizar os nomes. "), std::string::npos) << log;
        EXPECT_NE(log.find(" Sql:INSERT INTO tbnome (mes, cd, nm) VALUES ($1, $2, $3)\r\n"),
                  std::string::npos)
            << log;
        for (const std::string& text : c.expected)
            EXPECT_NE(log.find(text), std::string::npos) << text << "\nin:\n" << log;
    }
}
