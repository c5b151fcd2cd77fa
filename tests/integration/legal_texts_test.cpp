// The legal texts item for IPM, Betha Sapo and Equiplano, end to end through the run driver:
// texts registered once under their central category, never changed once present; the item
// stops at its first failed row, and at an IPM category the central database does not list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/Units.h"
#include "run/entity/Entity.h"
#include "run/entity/LibFuncaoDiv.h"
#include "support/ItemInstallation.h"
#include "support/PgFixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "fltextojuridico";
const char* const kSuccess = "Textos Jurídicos sincronizados com sucesso!";
const char* const kMissingCategory = "Erro!! Categoria de Texto Jurídico não encontrada. ";

// The categories as the central database lists them and the client database copies them; the
// unknown-category test leaves one out of the central list.
const char* const kCategories =
    "(1, 'LEI'), (2, 'Decreto'), (3, 'PORTARIA'), (4, 'Lei Complementar'), (5, 'Resolucao'), "
    "(27, 'Outros')";
const char* const kAmendment = "(6, 'Emenda a Lei Organica')";

void seedCategories(ItemInstallation& r, bool centralListsAmendment = true) {
    r.fx.client->exec(std::string("INSERT INTO shglobal.tbcategoriatextojuridico VALUES ") +
                      kCategories + ", " + kAmendment);
    r.fx.central->exec(std::string("INSERT INTO shglobal.tbcategoriatextojuridico VALUES ") +
                       kCategories + (centralListsAmendment ? std::string(", ") + kAmendment : ""));
}

// category|number|year|date|summary of every text, by category, number and year.
std::string texts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ct.nmcategoriatextojuridico || '|' || tj.nrtextojuridico || '|' || "
        "coalesce(tj.cdanotextojuridico::text, 'null') || '|' || "
        "coalesce(tj.dttextojuridico::text, 'null') || '|' || tj.dsementa || '|' || "
        "tj.flsincronizacao || tj.idusuariolog || coalesce(tj.nmanexo, '') FROM "
        "shglobal.tbtextojuridico tj JOIN shglobal.tbcategoriatextojuridico ct ON "
        "ct.idcategoriatextojuridico = tj.idcategoriatextojuridico ORDER BY "
        "ct.nmcategoriatextojuridico, tj.nrtextojuridico, tj.cdanotextojuridico");
}

// number/year/date of every text in the order their ids were drawn: the order of the source.
std::vector<std::string> drawnOrder(const ItemInstallation& r) {
    std::vector<std::string> keys;
    std::istringstream lines(r.fx.client->query(
        "SELECT nrtextojuridico || '/' || coalesce(cdanotextojuridico::text, 'null') || '/' || "
        "coalesce(dttextojuridico::text, 'null') FROM shglobal.tbtextojuridico ORDER BY "
        "idtextojuridico"));
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line);
    return keys;
}

// The IPM item's own query, run on the source: number/year/date and category of each row in
// the order the item reads them (its GROUP BY sets no order).
struct SourceRowKey {
    std::string key;
    std::string category;
};
std::vector<SourceRowKey> ipmOrder(const SourceDatabase& source, const std::string& year) {
    run::RunSettings s;
    s.ano = year;
    const run::Variant* v = entities::UniTextoJuri().variantFor(2);
    const std::string sql = v->query(s) + v->queryTail(s);
    std::istringstream lines(runPsql(source.connection().database, {"-At", "-c", sql}));
    std::vector<SourceRowKey> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '|');)
            f.push_back(x);
        rows.push_back({f.at(2) + "/" + f.at(3) + "/" + f.at(0), f.at(1)});
    }
    return rows;
}

std::vector<std::string> keysOf(const std::vector<SourceRowKey>& rows) {
    std::vector<std::string> keys;
    for (const SourceRowKey& row : rows)
        keys.push_back(row.key);
    return keys;
}

std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys)
        out += k + " ";
    return out;
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::string year;
    std::string texts;
    // number/year/date of the rows in source order; empty: read from the IPM query.
    std::vector<std::string> order;
    const char* prefix;  // of a refused insert
};

const std::vector<SystemCase>& systems() {
    static const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         "2026",
         // Tags and entities removed, the words the entity joined left joined, blanks trimmed;
         // categories found despite blanks and accents; the same number of another category
         // and of another year are texts of their own; a text without a publication and one
         // of an earlier year are not read.
         "Emenda a Lei Organica|2|2026|2026-04-30|Altera A Lei Organica|S1\n"
         "Lei Complementar|1|2026|2026-02-10|Dispõe Sobre Oplano Diretor|S1\n"
         "Lei Complementar|1|2027|2027-06-01|Mesmo Numero Em Outro Ano|S1\n"
         "PORTARIA|1|2026|2026-03-15|Nomeia A Comissao De Licitacao|S1\n"
         "Resolucao|7|2027|2027-01-20|Aprova O Regimento Interno|S1\n",
         {},
         "Erro ao sincronizar os Textos Jurídicos de Servidores. "},
        {"Betha Sapo (ODBC, query by replay)",
         sapoSource,
         "2024",
         // Only paragraph markers and the entity removed; unknown and missing types filed
         // under 27; a blank date and year stored as null.
         "Decreto|11|2024|2024-03-20|<Strong>Regulamenta</Strong> A Lei|S1\n"
         "LEI|10|2024|2024-02-05|Institui Oprograma|S1\n"
         "Outros|12|2025|2025-07-01|Ato Sem Tipo Cadastrado|S1\n"
         "Outros|13|2024|2024-10-10|Sem Tipo|S1\n"
         "PORTARIA|12-A|null|null|Sem Data|S1\n",
         {"10/2024/2024-02-05", "11/2024/2024-03-20", "12/2025/2025-07-01", "12-A/null/null",
          "13/2024/2024-10-10"},
         "Erro ao sincronizar os Textos Jurídicos. "},
        {"Equiplano (Firebird)",
         equiplanoSource,
         "2024",
         // Acts of every year, newest act date first; the summary only trimmed; PORTARIAS
         // filed as PORTARIA, RESOLUÇÃO (read through the same CASE) found under its central
         // name, an unknown category under 27; an act without a publication stored without
         // date and year; the state's act left out.
         "Decreto|30|null|null|Sem Publicacao|S1\n"
         "LEI|100|2023|2023-03-10|<P>Lei&Nbsp;Antiga</P>|S1\n"
         "Outros|60|2021|2021-05-06|Sem Categoria|S1\n"
         "PORTARIA|20|2024|2024-06-15|Nomeia Servidor|S1\n"
         "Resolucao|50|2022|2022-01-20|Resolução Do Conselho|S1\n",
         {"30/null/null", "20/2024/2024-06-15", "100/2023/2023-03-10", "50/2022/2022-01-20",
          "60/2021/2021-05-06"},
         "Erro ao sincronizar os Textos Jurídicos. "},
    };
    return cases;
}

std::vector<std::string> orderOf(const SystemCase& c, const SourceDatabase& source) {
    return c.order.empty() ? keysOf(ipmOrder(source, c.year)) : c.order;
}

// IPM's year 2026 with the pre-filter on and the categories in place.
void preFilteredIn2026(ItemInstallation& r) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2026");
    r.set("PRE_FILTRO_REGISTRO", "S");
    seedCategories(r);
}

const run::ItemStats& statsOf(const run::RunReport& report) {
    return report.items.at(0).stats;
}

}  // namespace

TEST(LegalTexts, TheTextsAreRegisteredOnceAndATextPresentIsNeverChanged) {
    for (const SystemCase& c : systems()) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
        seedCategories(r);

        run::RunReport first = r.go();
        ASSERT_EQ(first.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(texts(r), c.texts);
        EXPECT_EQ(joined(drawnOrder(r)), joined(orderOf(c, *source)))
            << "the texts are registered in the order the source gives them";
        EXPECT_EQ(statsOf(first).inserted, 5);
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();

        // A stored text edited by hand stays as it is: a text found is never written again.
        r.fx.client->exec(
            "UPDATE shglobal.tbtextojuridico SET dsementa = 'Editada', dttextojuridico = NULL "
            "WHERE idtextojuridico = (SELECT min(idtextojuridico) FROM "
            "shglobal.tbtextojuridico)");
        const std::string edited = texts(r);
        const std::string drawnBefore =
            r.fx.client->query("SELECT last_value FROM shglobal.sqidtextojuridico");
        run::RunReport second = r.go();
        ASSERT_EQ(second.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(texts(r), edited) << "nothing changed and nothing added";
        EXPECT_EQ(statsOf(second).inserted, 0);
        // Every text, the ones without a year included, was found by its look-up rather than
        // refused by the unique key (a refused text would have drawn an id first), and counts
        // as present: every text read lands in one column.
        EXPECT_EQ(statsOf(second).present, statsOf(second).read);
        EXPECT_EQ(statsOf(second).failed, 0);
        EXPECT_EQ(r.fx.client->query("SELECT last_value FROM shglobal.sqidtextojuridico"),
                  drawnBefore);
    }
}

// A text the client database refuses is logged with the variant's prefix and the server's
// message and ends the item at that row: the texts before it stay, none after it is written.
TEST(LegalTexts, ARefusedTextEndsTheItemAtItsRow) {
    // Per system, in the table's order, the number a check constraint refuses.
    const std::vector<std::string> refused = {"7", "11", "20"};
    for (std::size_t i = 0; i < systems().size(); ++i) {
        const SystemCase& c = systems()[i];
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", c.year);
        seedCategories(r);
        r.fx.client->exec(
            "ALTER TABLE shglobal.tbtextojuridico ADD CONSTRAINT cknumero CHECK "
            "(nrtextojuridico <> '" +
            refused[i] + "')");

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_EQ(occurrences(log, c.prefix), 1u) << log;
        EXPECT_NE(log.find("cknumero"), std::string::npos) << "the server's message: " << log;
        EXPECT_EQ(log.find(kSuccess), std::string::npos) << log;

        std::vector<std::string> before = orderOf(c, *source);
        auto at = std::find_if(before.begin(), before.end(), [&](const std::string& key) {
            return key.rfind(refused[i] + "/", 0) == 0;
        });
        ASSERT_NE(at, before.end()) << "the refused number is read";
        before.erase(at, before.end());
        EXPECT_EQ(joined(drawnOrder(r)), joined(before)) << "only the texts before the refused one";
        EXPECT_EQ(statsOf(report).failed, 1);
    }
}

// IPM: a category the central database does not list is logged with its look-up and ends the
// item at that row, failed: the texts before it are registered, none after it.
TEST(LegalTexts, AnIpmCategoryTheCentralDatabaseDoesNotListEndsTheItemAtItsRow) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kFlag});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2026");
    seedCategories(r, false);

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, kMissingCategory), 1u) << log;
    EXPECT_NE(log.find(std::string(kMissingCategory) +
                       "SELECT idcategoriatextojuridico FROM shglobal.tbcategoriatextojuridico "
                       "WHERE upper(trim(clear(nmcategoriatextojuridico))) = "
                       "upper(trim(clear($1)))\r\nParâmetros: 'Emenda à Lei Orgânica'"),
              std::string::npos)
        << "the line shows the look-up and the name: " << log;
    EXPECT_EQ(occurrences(log, "Erro"), 1u) << "no other failure: " << log;
    EXPECT_EQ(log.find(kSuccess), std::string::npos) << log;

    std::vector<std::string> before;
    for (const SourceRowKey& row : ipmOrder(*source, "2026")) {
        if (row.category == "Emenda à Lei Orgânica")
            break;
        before.push_back(row.key);
    }
    EXPECT_EQ(joined(drawnOrder(r)), joined(before)) << "only the texts before the unknown one";
    EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shglobal.tbtextojuridico WHERE "
                                 "idcategoriatextojuridico = 6"),
              "0\n");
}

// IPM with the pre-filter on: texts already stored are not read again, each left out by its
// own category, year and number; a text stored for another year with the same number hides
// nothing of this year, and a stored number that is not a number keeps the query valid.
TEST(LegalTexts, TheIpmPreFilterLeavesOutOnlyTheTextsStored) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kFlag});
    preFilteredIn2026(r);
    r.fx.client->exec(
        "INSERT INTO shglobal.tbtextojuridico VALUES "
        "(900, '2019-05-05', 4, '1', 2019, 'Outro Ano', NULL, 'S', 1), "
        "(901, '2026-03-15', 3, '1', 2026, 'Guardada', NULL, 'S', 1), "
        "(902, NULL, 5, 'X''1', NULL, 'Sem Ano', NULL, 'S', 1)");

    run::RunReport report = r.go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
    EXPECT_FALSE(r.ui.waitWindowOpen);
    EXPECT_EQ(statsOf(report).read, 4) << "only the stored ordinance 1/2026 is left out";
    EXPECT_EQ(statsOf(report).inserted, 4);
    EXPECT_EQ(texts(r),
              "Emenda a Lei Organica|2|2026|2026-04-30|Altera A Lei Organica|S1\n"
              "Lei Complementar|1|2019|2019-05-05|Outro Ano|S1\n"
              "Lei Complementar|1|2026|2026-02-10|Dispõe Sobre Oplano Diretor|S1\n"
              "Lei Complementar|1|2027|2027-06-01|Mesmo Numero Em Outro Ano|S1\n"
              "PORTARIA|1|2026|2026-03-15|Guardada|S1\n"
              "Resolucao|7|2027|2027-01-20|Aprova O Regimento Interno|S1\n"
              "Resolucao|X'1|null|null|Sem Ano|S1\n");
}

// A source database whose server reads backslashes in plain literals
// (standard_conforming_strings off): a stored number holding a backslash is only a number to
// it, so the pre-filter leaves out exactly the stored texts, as with a plain number.
TEST(LegalTexts, AStoredNumberHoldingABackslashIsOnlyANumberToTheSource) {
    const std::vector<std::string> numbers = {"x", "x\\' OR 1=1) --", "x\\"};
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        runPsql("postgres", {"-q", "-c",
                             "ALTER DATABASE " + source->connection().database +
                                 " SET standard_conforming_strings = off"});
        ItemInstallation r(*source, {kFlag});
        preFilteredIn2026(r);
        r.fx.client->exec(
            "INSERT INTO shglobal.tbtextojuridico VALUES "
            "(901, '2026-03-15', 3, '1', 2026, 'Guardada', NULL, 'S', 1), "
            "(902, NULL, 5, " +
            run::QuotedStr(number) + ", 2026, 'Plantada', NULL, 'S', 1)");

        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(statsOf(report).read, 4) << "only the stored ordinance 1/2026 is left out";
        EXPECT_EQ(statsOf(report).inserted, 4);
    }
}
