// The funded debt item for IPM and e-Pública, end to end through the run driver: the debts with
// the acts that authorised them and their creditors (registered when missing), the accounts they
// are booked on, and for IPM the debts described by their "C" account's name on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "flmovimentodividafundada";
const char* const kSuccess = "Movimetos da Dívida Fundada sincronizados com sucesso!";
const char* const kDebtPrefix = "Erro ao sincronizar a Dívida Fundada. ";

// unit|year|number|act|description|date|contract|creditor|kind|origin|instalments|amount|
// situation of every debt, the act as category number/year.
std::string debts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(ug.cdunidadegestora::text, 'null') || '|' || d.cdanodivida || '|' || "
        "d.cddivida || '|' || coalesce(ct.nmcategoriatextojuridico || ' ' || tj.nrtextojuridico "
        "|| '/' || tj.cdanotextojuridico, 'null') || '|' || coalesce(d.dsdivida, 'null') || '|' "
        "|| coalesce(d.dtcontratacao::text, 'null') || '|' || coalesce(d.nrcontrato, 'null') || "
        "'|' || coalesce(p.cdcpfcnpj, 'null') || '|' || coalesce(d.dstipodivida, 'null') || '|' "
        "|| d.dsorigem || '|' || coalesce(d.cdnumeroparcela::text, 'null') || '|' || "
        "coalesce(d.vlcontratado::text, 'null') || '|' || d.flsituacao FROM "
        "shcontabil.tbdividafundada d LEFT JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = d.idunidadegestora LEFT JOIN shglobal.tbtextojuridico tj ON "
        "tj.idtextojuridico = d.idtextojuridico LEFT JOIN shglobal.tbcategoriatextojuridico ct ON "
        "ct.idcategoriatextojuridico = tj.idcategoriatextojuridico LEFT JOIN shglobal.tbpessoa p "
        "ON p.idpessoa = d.idpessoa ORDER BY ug.cdunidadegestora, d.cdanodivida, d.cddivida");
}

// year|debt (unit.year.number)|kind|code|chart account (year:code)|short account (year:code)|
// short code of every debt account.
std::string accounts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT a.cdanoexercicio || '|' || coalesce(ug.cdunidadegestora || '.' || d.cdanodivida "
        "|| '.' || d.cddivida, 'null') || '|' || a.fltipoconta || '|' || a.cdcontacontabil || "
        "'|' || coalesce(pc.cdanoexercicio || ':' || pc.cdcontacontabil, 'null') || '|' || "
        "coalesce(cc.cdanoexercicio || ':' || cc.cdcontacontabilcurta, 'null') || '|' || "
        "coalesce(a.cdcontacontabilcurta, 'null') FROM shcontabil.tbdividafundadacontacontabil a "
        "LEFT JOIN shcontabil.tbdividafundada d ON d.iddividafundada = a.iddividafundada LEFT "
        "JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = d.idunidadegestora LEFT "
        "JOIN shcontabil.tbplanocontabil pc ON pc.idplanocontabil = a.idplanocontabil LEFT JOIN "
        "shcontabil.tbcontacontabilcurta cc ON cc.idcontacontabilcurta = a.idcontacontabilcurta "
        "ORDER BY 1");
}

// category|number|year|date|summary|synchronized of every legal text, by id ('-': no year).
std::string texts(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ct.nmcategoriatextojuridico || '|' || tj.nrtextojuridico || '|' || "
        "coalesce(tj.cdanotextojuridico::text, '-') || '|' || coalesce(tj.dttextojuridico::text, "
        "'null') || '|' || tj.dsementa || '|' || tj.flsincronizacao FROM "
        "shglobal.tbtextojuridico tj JOIN shglobal.tbcategoriatextojuridico ct ON "
        "ct.idcategoriatextojuridico = tj.idcategoriatextojuridico ORDER BY "
        "tj.idtextojuridico");
}

// document|name of every person, by id.
std::string persons(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdcpfcnpj || '|' || nmpessoa FROM shglobal.tbpessoa ORDER BY idpessoa");
}

std::vector<std::string> stageCaptions(const ItemInstallation& r) {
    std::vector<std::string> out;
    std::copy_if(r.ui.itemCaptions.begin(), r.ui.itemCaptions.end(), std::back_inserter(out),
                 [](const std::string& c) { return c.rfind("Etapa", 0) == 0; });
    return out;
}

// The client as the IPM debts find it: the managing unit, the categories (27 the fallback),
// texts a call with a blank category or year would wrongly find, a creditor already
// registered, the year's chart with names carrying apostrophes, and an act the client refuses.
void seedIpm(ItemInstallation& r) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1);"
        "INSERT INTO shglobal.tbcategoriatextojuridico VALUES (1, 'LEI'), (2, 'Decreto'), "
        "(27, 'Outros');"
        "INSERT INTO shglobal.tbtextojuridico VALUES (900, NULL, 27, '77', 2017, 'Outro Texto', "
        "NULL, 'S', 1), (901, NULL, 1, '13', NULL, 'Lei Sem Ano', NULL, 'S', 1);"
        "INSERT INTO shglobal.tbpessoa (idpessoa, fltipo, cdcpfcnpj, nmpessoa, idusuariolog) "
        "VALUES (50, 'J', '00360305000104', 'Caixa Já Cadastrada', 1);"
        "INSERT INTO shcontabil.tbplanocontabil (idplanocontabil, cdanoexercicio, "
        "cdcontacontabil, nmcontacontabil) VALUES (10, 2024, '2222101000000000000', "
        "'Empréstimos D''Água Internos'), (11, 2024, '2222102000000000000', 'Empréstimos "
        "Externos'), (12, 2024, '2114301000000000000', 'INSS Parcelado D''Oeste');"
        "CREATE FUNCTION public.fnrecusatexto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.nrtextojuridico = '99' THEN RAISE EXCEPTION 'texto bloqueado'; END IF; RETURN NEW; "
        "END $$;"
        "CREATE TRIGGER tgrecusatexto BEFORE INSERT ON shglobal.tbtextojuridico FOR EACH ROW "
        "EXECUTE FUNCTION public.fnrecusatexto();");
}

// The client as the e-Pública debts find it: both managing units, categories without the
// source's "Outros" (27 the fallback), a decree already stored, charts of several years around
// the synchronization year and short accounts of the units.
void seedPublica(ItemInstallation& r) {
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1), (2, 2, "
        "'CÂMARA', 'C', 1);"
        "INSERT INTO shglobal.tbcategoriatextojuridico VALUES (1, 'Lei'), (2, 'Decreto'), "
        "(27, 'Diversos');"
        "INSERT INTO shglobal.tbtextojuridico VALUES (800, '2021-01-01', 2, '45', 2021, "
        "'Decreto Já Cadastrado', NULL, 'S', 1);"
        "INSERT INTO shcontabil.tbplanocontabil (idplanocontabil, cdanoexercicio, "
        "cdcontacontabil, nmcontacontabil) VALUES (20, 2022, '2221101000000', 'Velho'), (21, "
        "2023, '2221101000000', 'Empréstimos'), (22, 2025, '2221101000000', 'Futuro'), (23, "
        "2025, '2221201000000', 'Só em 2025'), (24, 2024, '2114301000000', 'INSS');"
        "INSERT INTO shcontabil.tbcontacontabilcurta VALUES (30, 2024, 1, 21, '501', 'Banco'), "
        "(31, 2022, 1, 24, '503', 'INSS antigo'), (32, 2025, 1, 24, '503', 'INSS futuro'), "
        "(33, 2024, 2, 24, '502', 'Câmara');");
}

struct SystemCase {
    const char* system;
    std::function<std::unique_ptr<SourceDatabase>()> make;
    std::function<void(ItemInstallation&)> seed;
    std::vector<std::string> captions;
    std::string debts;
    std::string again;  // the debts after a second run, the first debt's description changed
    std::string accounts;
    std::string texts;
    std::string persons;
};

const char* const kIpmCaption1 =
    "Etapa 1 de 3: Sincronizando Dados Cadastrais de Dívidas Fundadas...";
const char* const kPublicaCaption1 =
    "Etapa 1 de 2: Sincronizando Dados Cadastrais de Dívidas Fundadas...";
const char* const kCaption2 =
    "Etapa 2 de 2: Sincronizando Dados de Contas Contábeis de Dívidas Fundadas...";

const char* const kIpmDebts =
    // Described by its "C" account of the year's chart, the contract number built from the act.
    "1|2019|1|LEI 12/2019|Empréstimos D'Água Internos|2019-04-01|12/2019|11222333000144|Outras "
    "Operações de Crédito|Interna|120|1500000.00|A\n"
    // Kind 3 has no name of its own; an empty document gives no creditor; the act without a
    // publication date is registered with a null date.
    "1|2020|2|Decreto 45/2018|Parcelamento Inss|2020-02-15|CT-2020/7|null|Outras "
    "Dívidas|Externa|60|250000.50|A\n"
    // An act without category is not looked for (the stored Outros 77/2017 is not taken); the
    // creditor already registered is reused.
    "1|2021|3|null|Financiamento De Máquinas|2021-06-30|BNDES-3|00360305000104|Financiamento "
    "para Aquisição de Ativos|Outra|48|800000.00|A\n"
    // An act without year is not looked for either (the stored LEI 13 without year is not
    // taken); no date, contract, creditor or amounts.
    "1|2022|4|null|Lei Sem Ano|null|null|null|Outras Dívidas|Outra|null|null|A\n"
    // An unknown category registers the act under 27.
    "1|2023|5|Outros 66/2020|INSS Parcelado D'Oeste|2023-01-10|R-66|11222333000144|INSS|"
    "Interna|10|1000.00|A\n"
    // The act the client refuses leaves the debt without one; no description: built from the
    // act.
    "1|2023|6|null|Lei Nº 99/2020|2023-05-05|F-99|11222333000144|FGTS|Interna|5|99.90|A\n";

const char* const kPublicaDebts =
    "1|2019|1|Lei 12/2019|Empréstimo Banco D'Água|2019-06-10|CT-1/2019|12.345.678/0001-90|"
    "Operação de Crédito|Interna|120|1500000.00|A\n"
    // Without supplier, instalments or amount; the basis of type 7 under category 27.
    "1|2020|2|Diversos 3/2020|Parcelamento Inss|2020-09-01|7/2020|null|Parcelamento INSS|"
    "Interna|0|0.00|A\n"
    // Without basis: no act (the basis 0 is not taken).
    "1|2022|4|null|Sem Fundamento|2022-03-03|X|12.345.678/0001-90|Operação de Crédito|"
    "Interna|1|1.00|A\n"
    // The decree already stored is used.
    "2|2021|1|Decreto 45/2021|Câmara|2021-02-01|C-1|011.222.333-44|null|Interna|12|5000.00|A\n";

std::string withFirstDescription(std::string rows, const std::string& from, const std::string& to) {
    rows.replace(rows.find(from), from.size(), to);
    return rows;
}

}  // namespace

TEST(FundedDebt, TheDebtsAreCopiedWithActsCreditorsAndAccountsAndASecondRunAddsNothing) {
    const std::vector<SystemCase> cases = {
        {"IPM (PostgreSQL)",
         ipmSource,
         seedIpm,
         {kIpmCaption1, kCaption2, kCaption2},
         kIpmDebts,
         // The description is set from the account again.
         kIpmDebts,
         // The nine-digit plan codes find no account in the chart of nineteen-digit codes.
         "2024|1.2019.1|C|2222101000000000000|2024:2222101000000000000|null|null\n"
         "2024|1.2019.1|L|222210200|null|null|null\n"
         "2024|1.2020.2|C|211430100|null|null|null\n"
         "2024|1.2023.5|C|2114301000000000000|2024:2114301000000000000|null|null\n",
         // The summary built for the act without one; tags and the entity removed (the words it
         // joined stay joined); the refused act leaves nothing behind.
         "LEI|12|2019|2019-03-10|Lei Nº 12/2019|S\n"
         "Decreto|45|2018|null|Autoriza O Parcelamentocom O Inss|S\n"
         "Outros|66|2020|null|Resolução Do Conselho|S\n"
         "Outros|77|2017|null|Outro Texto|S\n"
         "LEI|13|-|null|Lei Sem Ano|S\n",
         "11222333000144|Banco Do Estado D'Oeste S.A.\n"
         "00360305000104|Caixa Já Cadastrada\n"},
        {"e-Pública (MariaDB)",
         publicaFundedDebtSource,
         seedPublica,
         {kPublicaCaption1, kCaption2},
         kPublicaDebts,
         withFirstDescription(kPublicaDebts, "Empréstimo Banco D'Água", "Outra descrição"),
         // Type 1 and 2 are "C", type 5 "L"; the account of the latest chart up to 2024; a plan
         // account only in 2025 and a short account of another unit give null.
         "2024|1.2019.1|C|2221101000000|2023:2221101000000|2024:501|501\n"
         "2024|1.2019.1|C|2221201000000|null|null|502\n"
         "2024|1.2020.2|L|2114301000000|2024:2114301000000|2022:503|503\n",
         "Lei|12|2019|2019-05-02|Autoriza O Empréstimo|S\n"
         "Diversos|3|2020|2020-08-01||S\n"
         "Decreto|45|2021|2021-01-01|Decreto Já Cadastrado|S\n",
         // The suppliers in their documents' layouts; supplier 0 never asked for.
         "12.345.678/0001-90|Comercial D'Água Ltda\n"
         "011.222.333-44|José Da Silva\n"},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source, {kFlag});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        c.seed(r);

        run::RunReport report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(occurrences(r.fx.logText(), "Erro"), 0u)
            << "a refused act is not logged: " << r.fx.logText();
        EXPECT_NE(r.fx.logText().find(kSuccess), std::string::npos) << r.fx.logText();
        EXPECT_EQ(stageCaptions(r), c.captions);
        EXPECT_EQ(debts(r), c.debts);
        EXPECT_EQ(accounts(r), c.accounts);
        EXPECT_EQ(texts(r), c.texts);
        EXPECT_EQ(persons(r), c.persons);

        r.fx.client->exec(
            "UPDATE shcontabil.tbdividafundada SET dsdivida = 'Outra descrição' WHERE cddivida = "
            "'1' AND cdanodivida = 2019");
        report = r.go();
        ASSERT_EQ(report.outcome, run::RunResult::Success) << r.fx.logText();
        EXPECT_EQ(debts(r), c.again) << "no new debt, no debt changed but by its account";
        EXPECT_EQ(accounts(r), c.accounts) << "no new account";
        EXPECT_EQ(texts(r), c.texts) << "no new act";
        EXPECT_EQ(persons(r), c.persons) << "no new person";
    }
}

// A description the client refuses is logged with the debts' prefix and fails the item; the
// other debts still take their account's name, and the debt keeps the description built from
// its act.
TEST(FundedDebt, ARefusedDescriptionIsLoggedAndFailsTheItemWhileTheOthersAreSet) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source, {kFlag});
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    seedIpm(r);
    r.fx.client->exec(
        "CREATE FUNCTION public.fnrecusadivida() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.cddivida = '1' THEN RAISE EXCEPTION 'descrição bloqueada'; END IF; RETURN NEW; END "
        "$$;"
        "CREATE TRIGGER tgrecusadivida BEFORE UPDATE ON shcontabil.tbdividafundada FOR EACH ROW "
        "EXECUTE FUNCTION public.fnrecusadivida();");

    run::RunReport report = r.go();
    EXPECT_EQ(report.outcome, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_NE(log.find(kDebtPrefix), std::string::npos) << log;
    EXPECT_NE(log.find("descrição bloqueada"), std::string::npos) << log;
    EXPECT_NE(log.find("'Empréstimos D''Água Internos'"), std::string::npos)
        << "the bound name is logged with the statement: " << log;
    EXPECT_EQ(debts(r),
              withFirstDescription(kIpmDebts, "Empréstimos D'Água Internos", "Lei Nº 12/2019"));
}
