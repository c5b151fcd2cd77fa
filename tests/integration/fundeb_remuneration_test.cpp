// The FUNDEB remuneration of education professionals end to end through the run driver, one case
// per source system: the months after the reported bimesters cleared and read again, the frozen
// ones left as they were, professionals, workplaces and categories registered once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/entity/LibFuncaoDiv.h"
#include "support/ItemInstallation.h"
#include "support/TestEnv.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kItem = "flremuneracaoprofissionalfundeb";
const char* const kSuccess = "Remuneração de Profissionais com Fundeb sincronizados com sucesso!";

// month|cpf|contract|registration|hours|workplace|category|salary|60|40|total|employer|segment|
// flags, one line per movement.
std::string movements(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT m.cdmesexecucao || '|' || coalesce(p.cdcpf, '-') || '|' || "
        "coalesce(p.cdcontrato::text, '-') || '|' || coalesce(p.cdmatricula::text, '-') || '|' "
        "|| coalesce(m.cdcargahoraria::text, '-') || '|' || coalesce('[' || "
        "l.nmlocaltrabalhoente || ']', '-') || '|' || coalesce(c.nmcategoriaentidade, '-') || "
        "'|' || coalesce(m.vlsalario::text, '-') || '|' || m.vlpagofundeb60 || '|' || "
        "m.vlpagofundeb40 || '|' || m.vltotal || '|' || m.vlpatronal || '|' || "
        "coalesce(m.idsegmentoatuacaosiope::text, '-') || '|' || "
        "concat(coalesce(m.flqualificacao01, '_'), coalesce(m.flqualificacao02, '_'), "
        "coalesce(m.flqualificacao03, '_'), coalesce(m.flqualificacao04, '_'), "
        "coalesce(m.flqualificacao05, '_'), coalesce(m.flqualificacao06, '_'), "
        "coalesce(m.flqualificacao07, '_'), coalesce(m.flqualificacao08, '_'), "
        "coalesce(m.flqualificacao09, '_')) FROM shsiope.tbmovimentoprofissional "
        "m LEFT JOIN shsiope.tbprofissional p USING (idprofissional) LEFT JOIN "
        "shsiope.tblocaltrabalhoente l USING (idlocaltrabalhoente) LEFT JOIN "
        "shsiope.tbcategoriaentidade c USING (idcategoriaentidade) WHERE m.cdanoexercicio = "
        "2024 ORDER BY 1");
}

std::string registered(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT (SELECT count(*) FROM shsiope.tbprofissional) || ' professionals, ' || (SELECT "
        "count(*) FROM shsiope.tblocaltrabalhoente) || ' workplaces, ' || (SELECT count(*) FROM "
        "shsiope.tbcategoriaentidade) || ' categories'");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string movements;   // M 0
    std::string registered;  // after the first run
    std::string setup = "";  // client settings written before the first run
};

const char* const kCostCentres =
    "INSERT INTO shsiope.tbconfiguracaocentrocusto VALUES (2024, 1, '200'), (2024, 2, '100')";

}  // namespace

TEST(FundebRemuneration, EverySourceSystemReloadsTheOpenMonthsAndLeavesTheReportedOnes) {
    const std::vector<SystemCase> cases = {
        // Ana's 60 and 40 rows of January add into one movement (a deduction taken off, an
        // excluded element left out), the flags of the first (the 60 row); hours "200:00" give
        // 200, "200" none; qualification 8 sets the eighth flag, 9 none; a blank workplace name
        // gives none; the second professional has no name.
        {"IPM (PostgreSQL)", ipmFundebSource,
         "1|123.456.789-01|1|100|200|[Escola Municipal Aurora  ]|Professor|3500.00|900.10|200.05|"
         "1100.15|0.00|2|NNNNNNNSN\n"
         "1|987.654.321-00|2|101|-|-|Monitor|1800.00|300.00|500.00|800.00|0.00|3|NNNNNNNNN\n"
         "5|123.456.789-01|1|100|200|[Escola Municipal Aurora  ]|Professor|3500.00|1000.00|0.00|"
         "1000.00|0.00|2|NNNNNNNSN\n",
         "2 professionals, 1 workplaces, 2 categories\n"},
        // Each share its own movement; the workplace as of the month; no segment, no flags.
        {"Equiplano (Firebird)", equiplanoFundebSource,
         "1|123.456.789-01|100|100|200|[Escola Aurora]|Professor|3500.00|0.00|250.00|250.00|0.00|"
         "-|_________\n"
         "1|123.456.789-01|100|100|200|[Escola Aurora]|Professor|3500.00|1000.10|0.00|1000.10|"
         "0.00|-|_________\n"
         "1|987.654.321-00|101|101|200|[Escola Aurora]|Professor|3500.00|800.00|0.00|800.00|0.00|"
         "-|_________\n"
         "5|123.456.789-01|100|100|200|[Escola Aurora]|Professor|3500.00|1000.00|0.00|1000.00|"
         "0.00|-|_________\n"
         "5|987.654.321-00|101|101|200|[Escola Horizonte]|Professor|3500.00|800.00|0.00|800.00|"
         "0.00|-|_________\n",
         "2 professionals, 2 workplaces, 1 categories\n"},
        // Organogram 100 counts for the 60 share, 200 for the 40 share; no characteristic
        // setting: the segment from characteristic 15007 (Bruno's 15008 does not count).
        {"Betha Sapo (ODBC)", sapoFundebSource,
         "1|123.456.789-01|10|10|200|[Escola Aurora]|Professor|3000.00|3000.00|0.00|3000.00|"
         "0.00|2|_________\n"
         "1|987.654.321-00|11|11|150|[Escola Horizonte]|Monitor|1800.00|0.00|1800.00|1800.00|"
         "0.00|-|_________\n"
         "5|123.456.789-01|10|10|200|[Escola Aurora]|Professor|3500.00|3500.00|0.00|3500.00|"
         "0.00|2|_________\n"
         "5|987.654.321-00|11|11|150|[Escola Horizonte]|Monitor|1800.00|1800.00|0.00|1800.00|"
         "0.00|-|_________\n",
         "2 professionals, 2 workplaces, 2 categories\n", kCostCentres},
        // Cost centre 100 counts for the 60 share, 200 for the 40 share, 300 for none; Bruno's
        // centre changed in March. SIOPE data from the employee's row, else the position's.
        {"e-Pública (MariaDB)", publicaFundebSource,
         "1|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|2|_____SN_N\n"
         "1|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|0.00|2000.00|2000.00|"
         "0.00|3|_____NS__\n"
         "5|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|2|_____SN_N\n"
         "5|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|2000.00|0.00|2000.00|"
         "0.00|3|_____NS__\n",
         "2 professionals, 2 workplaces, 2 categories\n", kCostCentres},
        // "LT": the configured codes are workplaces ('1.01' the 60 share, '1.02' the 40 share);
        // Carla's workplace counts, her position has no SIOPE row.
        {"e-Pública by workplace (MariaDB)", publicaFundebSource,
         "1|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|2|_____SN_N\n"
         "1|111.222.333-44|102|102|200|[Escola Aurora]|Professor|1500.00|1500.00|0.00|1500.00|"
         "0.00|-|_________\n"
         "1|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|0.00|2000.00|2000.00|"
         "0.00|3|_____NS__\n"
         "5|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|2|_____SN_N\n"
         "5|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|0.00|2000.00|2000.00|"
         "0.00|3|_____NS__\n",
         "3 professionals, 2 workplaces, 2 categories\n",
         "INSERT INTO shglobal.tbconfiguracaomodulo VALUES (3, 'FLTIPOBUSCAPROFISSIONALFUNDEB', "
         "'LT'); INSERT INTO shsiope.tbconfiguracaocentrocusto VALUES (2024, 2, '1.01'), (2024, 1, "
         "'1.02')"},
        // The employee table carries the segment: no flags.
        {"e-Pública with the segment column (MariaDB)", publicaFundebSegmentSource,
         "1|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|1|_________\n"
         "1|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|0.00|2000.00|2000.00|"
         "0.00|-|_________\n"
         "5|012.345.678-01|100|100|200|[Escola Aurora]|Professor|3500.00|3000.00|0.00|3000.00|"
         "0.00|1|_________\n"
         "5|987.654.321-00|101|101|200|[Escola Horizonte]|Monitor|1800.00|2000.00|0.00|2000.00|"
         "0.00|-|_________\n",
         "2 professionals, 2 workplaces, 2 categories\n", kCostCentres},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kItem});
        if (!c.setup.empty())
            r.fx.client->exec(c.setup);

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(movements(r), c.movements);
        EXPECT_EQ(registered(r), c.registered);
        EXPECT_EQ(r.fx.client->query(
                      "SELECT count(*) FROM shsiope.tbprofissional WHERE nmprofissional IS NULL"),
                  "0\n")
            << "a professional the source gives no name is registered with an empty one";
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();

        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(movements(r), c.movements) << "the open months are replaced, not added to";
        EXPECT_EQ(registered(r), c.registered) << "nothing is registered twice";

        // Bimesters 1 and 2 reported: M = 4. January stays as loaded (marked to show it was
        // not rewritten), May is read again.
        r.fx.client->exec(
            "INSERT INTO shsiope.tbgeracaosiope VALUES (2024, 1), (2024, 2); UPDATE "
            "shsiope.tbmovimentoprofissional SET vlpagoreceita = 7 WHERE cdmesexecucao < 5");
        const std::string frozenBefore = r.fx.client->query(
            "SELECT idmovimentoprofissional || '|' || vlpagoreceita FROM "
            "shsiope.tbmovimentoprofissional WHERE cdmesexecucao < 5 ORDER BY 1");
        run::RunReport third = r.go();
        ASSERT_EQ(third.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(r.fx.client->query("SELECT idmovimentoprofissional || '|' || vlpagoreceita FROM "
                                     "shsiope.tbmovimentoprofissional WHERE cdmesexecucao < 5 "
                                     "ORDER BY 1"),
                  frozenBefore)
            << "the reported months were touched";
        EXPECT_EQ(movements(r), c.movements) << "May was not loaded again";
    }
}

// IPM, 2025: the second professional's segment is not a number, so the movement is refused;
// the third row is not written, and the failed item's transaction takes back the first.
TEST(FundebRemuneration, TheFirstFailedRowEndsTheItem) {
    std::unique_ptr<SourceDatabase> source = ipmFundebSource();
    ItemInstallation r(*source, {kItem});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
    run::RunReport report = r.go();
    EXPECT_NE(report.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shsiope.tbmovimentoprofissional"), "0\n")
        << "a movement of the failed item was committed";
    EXPECT_EQ(occurrences(r.fx.logText(),
                          "Erro ao sincronizar a Movimentação Na remuneração dos "
                          "Profissionais com Fundeb."),
              1u)
        << "the row after the failed one was tried: " << r.fx.logText();
    EXPECT_NE(r.fx.logText().find("integer"), std::string::npos) << r.fx.logText();
    EXPECT_EQ(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
}

// e-Pública without cost centres for the year: the warning, the item fails, and the months
// loaded before stay (nothing is cleared before the settings are known to be there).
TEST(FundebRemuneration, AMissingCostCentreSetUpLeavesTheMonthsAndFailsTheItem) {
    std::unique_ptr<SourceDatabase> source = publicaFundebSource();
    ItemInstallation r(*source, {kItem});
    r.fx.client->exec(kCostCentres);
    ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
    const std::string loaded = movements(r);
    ASSERT_EQ(lines(loaded), 4) << loaded;

    r.fx.client->exec("DELETE FROM shsiope.tbconfiguracaocentrocusto");
    EXPECT_NE(r.go().outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_EQ(movements(r), loaded) << "the open months were cleared without a set-up";
    EXPECT_EQ(std::count(r.ui.warnings.begin(), r.ui.warnings.end(),
                         "Para efetuar a sincronização da Remuneração dos Profissionais com Fundeb "
                         "é necessario configurar os centros de custo para busca dos dados!"),
              1)
        << "the warning was not shown once";
}

// Betha Sapo joins the configured codes into its source query: a code or a characteristic list
// that is not made of whole numbers fails the item with a log line naming the table and column
// it was read from, before anything is cleared.
TEST(FundebRemuneration, SettingsThatAreNotWholeNumbersFailTheItemAndClearNothing) {
    struct Case {
        const char* what;
        std::string setting;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"a cost-centre code",
         "INSERT INTO shsiope.tbconfiguracaocentrocusto VALUES (2024, 2, '100) OR (1=1')",
         "Erro na configuração dos centros de custo da Remuneração dos Profissionais com Fundeb: "
         "o código \"100) OR (1=1\" lido de shsiope.tbconfiguracaocentrocusto, coluna "
         "cdcentrocusto não é um número inteiro."},
        {"the characteristic list",
         "INSERT INTO shglobal.tbconfiguracaomodulo VALUES (3, 'CDINFORMACAOADICIONAL', "
         "'15007) OR (1=1')",
         "Erro na configuração CDINFORMACAOADICIONAL da Remuneração dos Profissionais com "
         "Fundeb: \"15007) OR (1=1\" lido de shglobal.tbconfiguracaomodulo, coluna dsvalor, não "
         "é uma lista de números inteiros."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = sapoFundebSource();
        ItemInstallation r(*source, {kItem});
        r.fx.client->exec(kCostCentres);
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        const std::string loaded = movements(r);

        r.fx.client->exec(c.setting);
        EXPECT_NE(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_NE(r.fx.logText().find(c.logged), std::string::npos) << r.fx.logText();
        EXPECT_EQ(movements(r), loaded) << "the open months were cleared";
    }
}

// e-Pública pastes the configured cost centres into its source query as quoted texts: a code
// holding a backslash is only a code to MariaDB, so the movements are those a plain code that
// matches nothing gives.
TEST(FundebRemuneration, ACostCentreHoldingABackslashIsOnlyACodeToTheSource) {
    const std::vector<std::string> codes = {"x", "x\\') OR 1=1#", "x\\"};
    std::string plain;
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        std::unique_ptr<SourceDatabase> source = publicaFundebSource();
        ItemInstallation r(*source, {kItem});
        r.fx.client->exec(std::string(kCostCentres) + ", (2024, 2, " + run::QuotedStr(code) + ")");
        ASSERT_EQ(r.go().outcome, run::RunResult::Success) << r.fx.logText();
        if (plain.empty())
            plain = movements(r);
        else
            EXPECT_EQ(movements(r), plain);
        EXPECT_EQ(lines(movements(r)), 4);
    }
}
