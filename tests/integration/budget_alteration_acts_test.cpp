// IPM's budget alteration acts, after its expense changes in the same item: the acts with the
// laws and decrees that authorised them (registered as legal texts when missing), then their
// lines on appropriations, revenue accounts and resource links. The item's result is that of
// all three stages; the acts and lines are written whatever happened before them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kChanges = "flalteracaodespesa";

// Appropriations of 2025 for dotations 1 and 2 of the fixture (the second under the link the
// year records for it), the revenue account an excess is collected on, the categories, and a
// law already stored.
void seedClient(ItemInstallation& r) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'P', 'P', 1);"
        "INSERT INTO shcontabil.tborgao VALUES (1, 2025, 2, 'O'), (2, 2025, 3, 'O');"
        "INSERT INTO shcontabil.tbunidade VALUES (1, 1, 1, 'U'), (2, 2, 1, 'U');"
        "INSERT INTO shcontabil.tbfuncao VALUES (1, 2025, 12, 'F'), (2, 2025, 10, 'F');"
        "INSERT INTO shcontabil.tbsubfuncao VALUES (1, 2025, 361, 'S'), (2, 2025, 301, 'S');"
        "INSERT INTO shcontabil.tbprograma (idprograma, cdanoexercicio, cdprograma) VALUES "
        "(1, 2025, 3), (2, 2025, 2);"
        "INSERT INTO shcontabil.tbprojetoatividade (idprojetoatividade, cdanoexercicio, "
        "cdprojetoatividade) VALUES (1, 2025, 2002), (2, 2025, 2001);"
        "INSERT INTO shcontabil.tbplanodespesa VALUES (1, 2025, 3390300000000000000, 'D', 'S');"
        "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, cdanoexercicio, "
        "cdvinculorecurso, idusuariolog) VALUES (1, 2025, 1001, 1), (2, 2025, 1101, 1);"
        "INSERT INTO shcontabil.tbdespesa VALUES (1, 2025, 1, 1, 1, 1, 1, 1, 1, 1, 1), "
        "(2, 2025, 1, 2, 2, 2, 2, 2, 2, 1, 2);"
        "INSERT INTO shcontabil.tbplanoreceita VALUES (1, 2025, 1112500100000000000, 'IPTU', "
        "'S');"
        "INSERT INTO shglobal.tbcategoriatextojuridico VALUES (1, 'LEI'), (2, 'Decreto');"
        "INSERT INTO shglobal.tbtextojuridico VALUES (500, '2025-01-05', 1, '90', 2025, "
        "'Lei Orcamentaria', NULL, 'S', 1);");
}

// number|date|description|law|decree of every act, the texts as category number/year.
std::string acts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ao.cdanoexercicio || '|' || ug.cdunidadegestora || '|' || ao.cdalteracao || '|' "
        "|| coalesce(ao.dtalteracao::text, 'null') || '|' || ao.dsalteracao || '|' || "
        "coalesce(cl.nmcategoriatextojuridico || ' ' || tl.nrtextojuridico || '/' || "
        "tl.cdanotextojuridico, 'null') || '|' || coalesce(cd.nmcategoriatextojuridico || ' ' "
        "|| td.nrtextojuridico || '/' || td.cdanotextojuridico, 'null') FROM "
        "shcontabil.tbalteracaoorcamentaria ao JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = ao.idunidadegestora LEFT JOIN shglobal.tbtextojuridico tl ON "
        "tl.idtextojuridico = ao.idtextojuridicolei LEFT JOIN shglobal.tbcategoriatextojuridico "
        "cl ON cl.idcategoriatextojuridico = tl.idcategoriatextojuridico LEFT JOIN "
        "shglobal.tbtextojuridico td ON td.idtextojuridico = ao.idtextojuridicodecreto LEFT JOIN "
        "shglobal.tbcategoriatextojuridico cd ON cd.idcategoriatextojuridico = "
        "td.idcategoriatextojuridico ORDER BY ao.cdalteracao");
}

// category|number|year|date|summary|synchronized of every legal text, by id.
std::string texts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ct.nmcategoriatextojuridico || '|' || tj.nrtextojuridico || '|' || "
        "tj.cdanotextojuridico || '|' || coalesce(tj.dttextojuridico::text, 'null') || '|' || "
        "tj.dsementa || '|' || tj.flsincronizacao FROM shglobal.tbtextojuridico tj JOIN "
        "shglobal.tbcategoriatextojuridico ct ON ct.idcategoriatextojuridico = "
        "tj.idcategoriatextojuridico ORDER BY tj.idtextojuridico");
}

// act|lot|sequence|credit|movement|source|appropriation|revenue account|link|amount of every
// line ('-': nothing found).
std::string lines(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ao.cdalteracao || '|' || it.cdlote || '|' || it.cdsequencia || '|' || "
        "it.fltipocredito || '|' || it.fltipomovimento || '|' || it.fltipofonte || '|' || "
        "coalesce(de.cdorgao || '.' || de.cdprojetoatividade || '.' || de.cdvinculorecurso, '-') "
        "|| '|' || coalesce(pr.cdcontareceita::text, '-') || '|' || "
        "coalesce(vr.cdvinculorecurso::text, '-') || '|' || it.vlalteracao FROM "
        "shcontabil.tbitemalteracaoorcamentaria it JOIN shcontabil.tbalteracaoorcamentaria ao ON "
        "ao.idalteracaoorcamentaria = it.idalteracaoorcamentaria LEFT JOIN shcontabil.vwdespesa "
        "de ON de.iddespesa = it.iddespesa LEFT JOIN shcontabil.tbplanoreceita pr ON "
        "pr.idplanoreceita = it.idplanoreceita LEFT JOIN shcontabil.tbvinculorecurso vr ON "
        "vr.idvinculorecurso = it.idvinculorecurso ORDER BY ao.cdalteracao, it.cdlote, "
        "it.cdsequencia");
}

void prepared(ItemInstallation& r) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2025");
    r.set("MES_SINCRONIZACAO_CONTABIL", "1");
    seedClient(r);
}

const char* const kActs =
    "2025|1|1|2025-02-10|Anulação para suplementar|LEI 90/2025|Decreto 200/2025\n"
    "2025|1|2|2025-04-15|Superávit|LEI 100/2025|null\n"
    "2025|1|3|2025-05-20|Excesso de arrecadação|LEI 300/2025|null\n"
    "2025|1|4|2025-06-13|Sem lei nem decreto|null|null\n"
    "2025|1|5|null|Sem data|null|Decreto 201/2025\n";

const char* const kLines =
    "1|1|1|SU|AD||2.2002.1001|-|-|100.00\n"
    // The appropriation of dotation 2 carries no link of its own in the source line.
    "1|1|2|SU|RE|AD|-|-|-|100.00\n"
    "2|1|1|SU|AD||2.2002.1001|-|-|300.00\n"
    "2|1|2|SU|RE|SF|-|-|1001|300.00\n"
    "3|1|1|TD|AD||-|-|-|200.00\n"
    "3|1|2|TD|RE|EA|-|1112500100000000000|-|200.00\n"
    "4|1|1|SU|AD||2.2002.1001|-|-|50.00\n"
    "4|2|1|SU|RE|AD|-|-|-|70.00\n"
    "5|1|1|ES|AD||2.2002.1001|-|-|10.00\n"
    "5|1|2|ES|RE|OC|-|1112500100000000000|-|10.00\n";

}  // namespace

TEST(BudgetAlterationActs, TheActsAreCopiedWithTheirLawsDecreesAndLinesAndASecondRunEndsTheSame) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kChanges});
    prepared(r);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run #" + std::to_string(run));
        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        // An act without a decree, one on a law already stored, an act without a date stored
        // with a null date, a day above 12 read as the day.
        EXPECT_EQ(acts(r), kActs);
        // The stored law reused; the others registered with their publication date (none for
        // the decree never published), summaries cleaned of tags and entities, words the
        // entity joined left joined, each word capitalised.
        EXPECT_EQ(texts(r),
                  "Decreto|200|2025|2025-04-14|Decreto De Suplementacao|S\n"
                  "LEI|100|2025|2025-04-02|Abre Credito Suplementarespecial|S\n"
                  "LEI|300|2025|2025-05-01|Lei Recusada|S\n"
                  "Decreto|201|2025|null|Decreto Sem Publicacao|S\n"
                  "LEI|90|2025|2025-01-05|Lei Orcamentaria|S\n");
        // Lines on the appropriation of their padded plan code, a revenue account padded the
        // same way, a link of a surplus.
        EXPECT_EQ(lines(r), kLines);
        // Every row read lands in one column: an act found stored counts as present.
        const run::ItemStats& stats = report.items.at(0).stats;
        EXPECT_EQ(stats.read, stats.inserted + stats.present + stats.failed);
    }
}

// A law the client refuses is logged with the laws' prefix; its act is stored without a law
// (never with the id drawn for it) and the item fails. The other acts and the lines go in.
TEST(BudgetAlterationActs, AFailingLawInsertLeavesTheActWithoutALawAndFailsTheItem) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kChanges});
    prepared(r);
    r.fx.client->exec(
        "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.nrtextojuridico = '300' THEN RAISE EXCEPTION 'lei bloqueada'; END IF; RETURN NEW; "
        "END $$;"
        "CREATE TRIGGER tgrecusa BEFORE INSERT ON shglobal.tbtextojuridico FOR EACH ROW EXECUTE "
        "FUNCTION public.fnrecusa();");

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_NE(log.find("Erro ao sincronizar os Textos Jurídicos de Leis de Alteração "
                       "Orçamentária. "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("lei bloqueada"), std::string::npos) << log;
    EXPECT_NE(acts(r).find("2025|1|3|2025-05-20|Excesso de arrecadação|null|null\n"),
              std::string::npos)
        << "the act keeps no law: " << acts(r);
    EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shcontabil.tbalteracaoorcamentaria"), "5\n");
    EXPECT_EQ(lines(r), kLines) << "the lines of every act still go in";
}

// A failure of the expense changes, in the clearing or in a row, fails the item; the acts and
// their lines are still copied, outside the changes' transaction.
TEST(BudgetAlterationActs, AFailureOfTheExpenseChangesFailsTheItemAndTheActsStillGoIn) {
    struct Case {
        const char* what;
        std::string trigger;  // on shcontabil.tbalteracaodespesa
        std::string logged;   // the prefix of the logged failure
    };
    const std::vector<Case> cases = {
        {"a refused clearing",
         "CREATE TRIGGER tgrecusa BEFORE DELETE ON shcontabil.tbalteracaodespesa FOR EACH ROW "
         "EXECUTE FUNCTION public.fnrecusa();",
         "Erro ao limpar as Alterações da Despesa. "},
        {"a refused row",
         "CREATE TRIGGER tgrecusa BEFORE INSERT ON shcontabil.tbalteracaodespesa FOR EACH ROW "
         "WHEN (NEW.cdmesalteracao = 6) EXECUTE FUNCTION public.fnrecusa();",
         "Erro ao sincronizar as Alterações da Despesa. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source, {kChanges});
        prepared(r);
        r.fx.client->exec(
            "INSERT INTO shcontabil.tbalteracaodespesa VALUES (1, 1, 5, 'A', 1.00);"
            "CREATE FUNCTION public.fnrecusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'alteração bloqueada'; END $$;" +
            c.trigger);

        run::RunReport report = r.go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed) << "the changes' failure counts";
        const std::string log = r.fx.logText();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("alteração bloqueada"), std::string::npos) << log;
        EXPECT_EQ(r.fx.client->query("SELECT cdmesalteracao || '|' || vlalteracao FROM "
                                     "shcontabil.tbalteracaodespesa"),
                  "5|1.00\n")
            << "the changes' window as it was";
        EXPECT_EQ(acts(r), kActs);
        EXPECT_EQ(lines(r), kLines);
    }
}
