// IPM's procurement end to end through the run driver: the modalities, the bids with the code
// tables they fill, and the bids' winners with the suppliers they register as persons. A second
// run updates bids and winners in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"
#include "support/PgFixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kModalities = "flmodalidadelicitacao";
const char* const kBids = "fllicitacao";
const char* const kWinners = "flvencedorlicitacao";

// Managing units 1 to 3 are registered; unit 4 of the source is not.
void seedClient(ItemInstallation& r) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (11, 1, 'PREFEITURA', 'P', 1), "
        "(12, 2, 'CÂMARA', 'C', 1), (13, 3, 'FUNDO', 'F', 1)");
}

void sync(ItemInstallation& r, const std::vector<std::string>& items, run::RunResult expected) {
    run::RunReport report = r.go(items);
    ASSERT_EQ(report.outcome, expected) << r.fx.logText();
}

std::string modalities(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdmodalidadelicitacao || '|' || nmmodalidadelicitacao || '|' || flsincronizado "
        "FROM shsincronizacao.tbmodalidadelicitacao ORDER BY cdmodalidadelicitacao");
}

// code|name of a code table, the row without a code as "null" last.
std::string codes(const ItemInstallation& r, const std::string& table, const std::string& code,
                  const std::string& name) {
    return r.fx.client->query("SELECT coalesce(" + code + "::text, 'null') || '|' || " + name +
                              " FROM shsincronizacao." + table + " ORDER BY " + code +
                              " NULLS LAST");
}

// The code a bid points to: "-" for no row, "null" for the row without a code.
std::string codeOf(const std::string& alias, const std::string& id, const std::string& code) {
    return "CASE WHEN l." + id + " IS NULL THEN '-' ELSE coalesce(" + alias + "." + code +
           "::text, 'null') END";
}

// unit|year|number|modality|auction|object type|criterion|date|purpose|situation|value.
std::string bids(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(ug.cdunidadegestora::text, '-') || '|' || l.cdanoexercicio || '|' || "
        "l.nrlicitacao || '|' || coalesce(m.cdmodalidadelicitacao::text, '-') || '|' || "
        "coalesce(l.fltipopregao, 'null') || '|' || " +
        codeOf("o", "idtipoobjeto", "cdtipoobjeto") + " || '|' || " +
        codeOf("j", "idtipojulgamento", "cdtipojulgamento") +
        " || '|' || coalesce(l.dtlicitacao::text, 'null') || '|' || l.dsfinalidade || '|' || " +
        codeOf("s", "idsituacaolicitacao", "cdsituacaolicitacao") +
        " || '|' || coalesce(l.vllicitacao::text, 'null') || '|' || l.flsincronizado FROM "
        "shsincronizacao.tblicitacao l LEFT JOIN shcontabil.tbunidadegestora ug ON "
        "ug.idunidadegestora = l.idunidadegestora LEFT JOIN shsincronizacao.tbmodalidadelicitacao "
        "m ON m.idmodalidadelicitacao = l.idmodalidadelicitacao LEFT JOIN "
        "shsincronizacao.tbtipoobjeto o ON o.idtipoobjeto = l.idtipoobjeto LEFT JOIN "
        "shsincronizacao.tbtipojulgamento j ON j.idtipojulgamento = l.idtipojulgamento LEFT JOIN "
        "shsincronizacao.tbsituacaolicitacao s ON s.idsituacaolicitacao = l.idsituacaolicitacao "
        "ORDER BY ug.cdunidadegestora NULLS LAST, l.nrlicitacao");
}

// unit|bid number|supplier's document|value, "-" where the bid or the person is missing.
std::string winners(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT coalesce(ug.cdunidadegestora::text, '-') || '|' || coalesce(l.nrlicitacao::text, "
        "'-') || '|' || coalesce(p.cdcpfcnpj, '-') || '|' || v.vlfornecedor || '|' || "
        "v.flsincronizado FROM shsincronizacao.tbvencedorlicitacao v LEFT JOIN "
        "shsincronizacao.tblicitacao l ON l.idlicitacao = v.idlicitacao LEFT JOIN "
        "shcontabil.tbunidadegestora ug ON ug.idunidadegestora = l.idunidadegestora LEFT JOIN "
        "shglobal.tbpessoa p ON p.idpessoa = v.idpessoa ORDER BY ug.cdunidadegestora NULLS "
        "LAST, l.nrlicitacao, p.cdcpfcnpj");
}

// document|type|name|street|number|district|postal code|city|state of every person.
std::string persons(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT p.cdcpfcnpj || '|' || p.fltipo || '|' || p.nmpessoa || '|' || p.dsendereco || "
        "'|' || p.dsnumero || '|' || p.nmbairro || '|' || p.cdcep || '|' || "
        "coalesce(c.nmcidade, '-') || '|' || coalesce(e.flsigla, '-') FROM shglobal.tbpessoa p "
        "LEFT JOIN shglobal.tbcidade c ON c.idcidade = p.idcidade LEFT JOIN shglobal.tbestado e "
        "ON e.idestado = c.idestado ORDER BY p.cdcpfcnpj");
}

// The ids of the bids and of the winners, to show that nothing was inserted again.
std::string ids(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT (SELECT string_agg(idlicitacao::text, ',' ORDER BY idlicitacao) FROM "
        "shsincronizacao.tblicitacao) || ' / ' || (SELECT string_agg(idvencedorlicitacao::text, "
        "',' ORDER BY idvencedorlicitacao) FROM shsincronizacao.tbvencedorlicitacao)");
}

const char* const kSituations =
    "1|Aberta\n"
    "4|Homologada\n"
    "8|Deserta\n"
    "13|\n";
const char* const kObjectTypes =
    "2|Obras E Serviços De Engenharia\n"
    "11|Material De Expediente\n"
    "99|\n"
    "null|\n";
const char* const kCriteria =
    "1|Menor Preço\n"
    "2|Preço E Técnica\n"
    "9|Menor Preço\n";

// The bid of unit 1 without date and without criterion: kept with a null date, criterion 1; the
// bid of unit 4, not registered, without unit and without object type.
const char* const kBidsFirst =
    "1|2024|1|5|P|11|2|2024-03-05|AQUISIÇÃO DE MATERIAL DE EXPEDIENTE|4|1500.00|S\n"
    "1|2024|2|3|E|2|1|null|OBRA DA PRAÇA CENTRAL|1|250000.00|S\n"
    "2|2024|1|1||99|9|2024-02-10|SERVIÇOS DE LIMPEZA|13|0.00|S\n"
    "-|2024|7|2||null|1|2024-06-01|COMPRA DE COMBUSTÍVEL|8|80.25|S\n";

}  // namespace

TEST(Procurement, AFirstRunWritesTheYearsBidsAndWinnersAndASecondRunUpdatesThemInPlace) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source);
    seedClient(r);

    sync(r, {kModalities, kBids, kWinners}, run::RunResult::Success);
    const std::string log = r.fx.logText();
    EXPECT_EQ(log.find("Erro"), std::string::npos) << log;
    for (const char* success : {"Modalidades de Licitação sincronizado com sucesso!",
                                "Licitações sincronizadas com sucesso!",
                                "Vencedores de Licitações sincronizadas com sucesso!"})
        EXPECT_NE(log.find(success), std::string::npos) << success << "\n" << log;
    EXPECT_EQ(modalities(r),
              "1|Convite|S\n"
              "2|Tomada De Preços|S\n"
              "3|Concorrência Pública|S\n"
              "5|Pregão D'Oeste|S\n");
    EXPECT_EQ(codes(r, "tbsituacaolicitacao", "cdsituacaolicitacao", "nmsituacaolicitacao"),
              kSituations)
        << "situation 13 is registered with an empty name";
    EXPECT_EQ(codes(r, "tbtipoobjeto", "cdtipoobjeto", "nmtipoobjeto"), kObjectTypes)
        << "codes outside the table have no name; a missing code is registered once";
    EXPECT_EQ(codes(r, "tbtipojulgamento", "cdtipojulgamento", "nmtipojulgamento"), kCriteria);
    EXPECT_EQ(bids(r), kBidsFirst);
    // Two suppliers of bid 1 with their own totals; the supplier without address left out; the
    // winner of the unregistered unit's bid has no bid.
    EXPECT_EQ(winners(r),
              "1|1|11222333000144|1000.00|S\n"
              "1|1|22233344455|450.00|S\n"
              "1|2|22233344455|120000.00|S\n"
              "2|1|11222333000144|10.00|S\n"
              "-|-|44555666000177|80.25|S\n");
    // The postal code that lost its leading zero gets it back; a state the client does not know
    // leaves the new city without one.
    EXPECT_EQ(persons(r),
              "11222333000144|J|Papelaria Central Ltda|Rua Das Flores|100|Centro|89.201-000|"
              "Joinville|SC\n"
              "22233344455|F|José D'Ávila Construções|Avenida Brasil|55|Vila Nova|08.950-123|"
              "Sao Jose D'Oeste|SC\n"
              "44555666000177|J|Combustíveis Do Oeste|Rua Das Flores|9|Centro|12.345-678|"
              "Atlântida|-\n");
    const std::string firstIds = ids(r);

    // Between the runs the source changes what an update carries (date, modality, purpose,
    // situation, value) and what it leaves (auction kind, object type, criterion); the winners'
    // totals grow.
    runPsql(source->connection().database,
            {"-c",
             "UPDATE wco.tblicitacao SET licdata = '2024-03-06', modcodigo = 3, licsituacao = 6 "
             "WHERE clicodigo = 1 AND licano = 2024 AND licnro = 1;"
             "UPDATE wco.tblicitacao SET licdata = '2024-04-01' WHERE clicodigo = 1 AND licano = "
             "2024 AND licnro = 2;"
             "UPDATE wco.tbprocesso SET pcsfinalidade = ' nova finalidade ' WHERE clicodigo = 1 "
             "AND pcsano = 2024 AND pcsnro = 10;"
             "UPDATE wco.tbminuta SET mintipopregao = 2, mintipoobjeto = 8, mintipojulgamento = 3 "
             "WHERE clicodigo = 1 AND minano = 2024 AND minnro = 1;"
             "INSERT INTO wco.vw_item_minuta VALUES (1, 2024, 1, 500), (4, 2024, 4, 1);"
             "INSERT INTO wco.vw_qcp_vencedor VALUES (1, 2024, 1, 300, 250), (1, 2024, 2, 301, "
             "-20000), (4, 2024, 4, 303, 1);"});
    sync(r, {kModalities, kBids, kWinners}, run::RunResult::Success);
    EXPECT_EQ(r.fx.logText().find("Erro"), std::string::npos) << r.fx.logText();
    EXPECT_EQ(ids(r), firstIds) << "the second run inserts no bid and no winner";
    EXPECT_EQ(modalities(r),
              "1|Convite|S\n"
              "2|Tomada De Preços|S\n"
              "3|Concorrência Pública|S\n"
              "5|Pregão D'Oeste|S\n");
    // The bid of the unregistered unit is found by no look-up: inserted again, refused as
    // present, so it keeps its first values.
    EXPECT_EQ(bids(r),
              "1|2024|1|3|P|11|2|2024-03-06|NOVA FINALIDADE|6|2000.00|S\n"
              "1|2024|2|3|E|2|1|2024-04-01|OBRA DA PRAÇA CENTRAL|1|250000.00|S\n"
              "2|2024|1|1||99|9|2024-02-10|SERVIÇOS DE LIMPEZA|13|0.00|S\n"
              "-|2024|7|2||null|1|2024-06-01|COMPRA DE COMBUSTÍVEL|8|80.25|S\n");
    EXPECT_EQ(winners(r),
              "1|1|11222333000144|1250.00|S\n"
              "1|1|22233344455|450.00|S\n"
              "1|2|22233344455|100000.00|S\n"
              "2|1|11222333000144|10.00|S\n"
              "-|-|44555666000177|80.25|S\n");
    // The codes met again are found, the row without a code included; new codes are added.
    EXPECT_EQ(codes(r, "tbsituacaolicitacao", "cdsituacaolicitacao", "nmsituacaolicitacao"),
              "1|Aberta\n"
              "4|Homologada\n"
              "6|Revogada Total\n"
              "8|Deserta\n"
              "13|\n");
    EXPECT_EQ(codes(r, "tbtipoobjeto", "cdtipoobjeto", "nmtipoobjeto"),
              "2|Obras E Serviços De Engenharia\n"
              "8|Compras\n"
              "11|Material De Expediente\n"
              "99|\n"
              "null|\n");
    EXPECT_EQ(codes(r, "tbtipojulgamento", "cdtipojulgamento", "nmtipojulgamento"),
              "1|Menor Preço\n"
              "2|Preço E Técnica\n"
              "3|Melhor Técnica\n"
              "9|Menor Preço\n");
    EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shglobal.tbpessoa"), "3\n")
        << "suppliers already registered are found, not registered again";

    // A new bid without object type in a later run finds the row without a code that an
    // earlier run registered.
    runPsql(source->connection().database,
            {"-c",
             "INSERT INTO wco.tbminuta VALUES (1, 2024, 6, 2024, 11, NULL, NULL, NULL);"
             "INSERT INTO wco.tblicitacao VALUES (1, 2024, 3, 2024, 6, '2024-05-02', 1, 1);"});
    sync(r, {kBids}, run::RunResult::Success);
    EXPECT_EQ(
        r.fx.client->query("SELECT " + codeOf("o", "idtipoobjeto", "cdtipoobjeto") + " || '|' || " +
                           codeOf("j", "idtipojulgamento", "cdtipojulgamento") +
                           " FROM shsincronizacao.tblicitacao l LEFT JOIN "
                           "shsincronizacao.tbtipoobjeto o USING (idtipoobjeto) LEFT JOIN "
                           "shsincronizacao.tbtipojulgamento j USING (idtipojulgamento) "
                           "WHERE l.nrlicitacao = 3"),
        "null|1\n")
        << "the object type without a code is found again; no criterion gives 1";
    EXPECT_EQ(r.fx.client->query("SELECT count(*) FROM shsincronizacao.tbtipoobjeto WHERE "
                                 "cdtipoobjeto IS NULL"),
              "1\n");
}

// A code the client database refuses is logged once with the table's message and the server's
// reason; the bids that carry it are written without it (never under the id drawn for the
// refused row) and the item fails.
TEST(Procurement, ARefusedCodeIsLoggedTheBidIsWrittenWithoutItAndTheItemFails) {
    struct Case {
        const char* table;
        const char* constraint;
        const char* prefix;
        std::string bids;
    };
    const std::vector<Case> cases = {
        {"tbsituacaolicitacao", "CHECK (cdsituacaolicitacao <> 13)",
         "Erro ao sincronizar a Situação de Licitação. ",
         "1|2024|1|5|P|11|2|2024-03-05|AQUISIÇÃO DE MATERIAL DE EXPEDIENTE|4|1500.00|S\n"
         "1|2024|2|3|E|2|1|null|OBRA DA PRAÇA CENTRAL|1|250000.00|S\n"
         "2|2024|1|1||99|9|2024-02-10|SERVIÇOS DE LIMPEZA|-|0.00|S\n"
         "-|2024|7|2||null|1|2024-06-01|COMPRA DE COMBUSTÍVEL|8|80.25|S\n"},
        {"tbtipoobjeto", "CHECK (cdtipoobjeto IS NOT NULL)",
         "Erro ao sincronizar o Tipo de Objeto. ",
         "1|2024|1|5|P|11|2|2024-03-05|AQUISIÇÃO DE MATERIAL DE EXPEDIENTE|4|1500.00|S\n"
         "1|2024|2|3|E|2|1|null|OBRA DA PRAÇA CENTRAL|1|250000.00|S\n"
         "2|2024|1|1||99|9|2024-02-10|SERVIÇOS DE LIMPEZA|13|0.00|S\n"
         "-|2024|7|2||-|1|2024-06-01|COMPRA DE COMBUSTÍVEL|8|80.25|S\n"},
        // Two bids carry criterion 1: the refusal is logged for the first and remembered.
        {"tbtipojulgamento", "CHECK (cdtipojulgamento <> 1)",
         "Erro ao sincronizar o Tipo de Julgamento. ",
         "1|2024|1|5|P|11|2|2024-03-05|AQUISIÇÃO DE MATERIAL DE EXPEDIENTE|4|1500.00|S\n"
         "1|2024|2|3|E|2|-|null|OBRA DA PRAÇA CENTRAL|1|250000.00|S\n"
         "2|2024|1|1||99|9|2024-02-10|SERVIÇOS DE LIMPEZA|13|0.00|S\n"
         "-|2024|7|2||null|-|2024-06-01|COMPRA DE COMBUSTÍVEL|8|80.25|S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source);
        seedClient(r);
        r.fx.client->exec("ALTER TABLE shsincronizacao." + std::string(c.table) +
                          " ADD CONSTRAINT ckrecusa " + c.constraint);

        sync(r, {kModalities, kBids}, run::RunResult::Failed);
        const std::string log = r.fx.logText();
        EXPECT_EQ(occurrences(log, c.prefix), 1u) << log;
        EXPECT_NE(log.find("ckrecusa"), std::string::npos) << "the server's reason\n" << log;
        EXPECT_EQ(log.find("Licitações sincronizadas com sucesso!"), std::string::npos) << log;
        EXPECT_EQ(bids(r), c.bids) << "every bid is written, the refused code left null";
    }
}

// A supplier the person registry refuses fails the winners' item; its winners are written
// without a person, never under the id drawn for the refused person.
TEST(Procurement, ARefusedSupplierFailsTheWinnersAndLeavesThemWithoutPerson) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source);
    seedClient(r);
    r.fx.client->exec(
        "ALTER TABLE shglobal.tbpessoa ADD CONSTRAINT ckrecusa CHECK (cdcpfcnpj <> "
        "'22233344455')");

    sync(r, {kModalities, kBids, kWinners}, run::RunResult::Failed);
    const std::string log = r.fx.logText();
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar a Pessoa de Servidor. "), 1u) << log;
    EXPECT_NE(log.find("ckrecusa"), std::string::npos) << log;
    EXPECT_EQ(log.find("Vencedores de Licitações sincronizadas com sucesso!"), std::string::npos)
        << log;
    EXPECT_EQ(winners(r),
              "1|1|11222333000144|1000.00|S\n"
              "1|1|-|450.00|S\n"
              "1|2|-|120000.00|S\n"
              "2|1|11222333000144|10.00|S\n"
              "-|-|44555666000177|80.25|S\n");
}
