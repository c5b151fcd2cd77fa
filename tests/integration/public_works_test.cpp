// IPM's public works end to end through the run driver: the works with their situation and
// address written once, refreshed in place by later runs (the client's choice of what the
// mobile application shows kept), a work of an unregistered managing unit stored once, and a
// write the client database refuses logged while the other works still go in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ItemInstallation.h"
#include "support/PgFixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const char* const kFlag = "flobrapublica";
const char* const kSuccess = "Obras Públicas sincronizadas com sucesso!";
const char* const kPrefix = "Erro ao sincronizar os dados de Obras Públicas. ";

// Every column of every work but its id, '|' between them, a null as <null> and the unit as
// its code (<none> without one), by unit code, year and number.
std::string works(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT concat_ws('|', coalesce(ug.cdunidadegestora::text, '<none>'), ob.cdanoobra, "
        "ob.cdobra, coalesce(ob.dsobra, '<null>'), coalesce(ob.dsdetalhe, '<null>'), "
        "coalesce(ob.dtinicio::text, '<null>'), coalesce(ob.dttermino::text, '<null>'), "
        "coalesce(ob.nrdiaexecucao::text, '<null>'), coalesce(ob.dstipoexecucao, '<null>'), "
        "coalesce(ob.vlquantidade::text, '<null>'), coalesce(ob.dsunidademedida, '<null>'), "
        "coalesce(ob.vlobra::text, '<null>'), coalesce(ob.dssituacao, '<null>'), "
        "coalesce(ob.dsendereco, '<null>'), coalesce(ob.dsnumero, '<null>'), "
        "coalesce(ob.dscomplemento, '<null>'), coalesce(ob.dsbairro, '<null>'), "
        "coalesce(ob.cdcep, '<null>'), coalesce(ob.nmcidade, '<null>'), coalesce(ob.flsigla, "
        "'<null>'), coalesce(ob.cdlatitude, '<null>'), coalesce(ob.cdlongitude, '<null>'), "
        "coalesce(ob.flsincronizado, '<null>'), ob.idusuariolog, coalesce(ob.flvisivelapp, "
        "'<null>')) FROM shsincronizacao.tbobrapublica ob LEFT JOIN shcontabil.tbunidadegestora "
        "ug ON ug.idunidadegestora = ob.idunidadegestora ORDER BY ug.cdunidadegestora NULLS "
        "LAST, ob.cdanoobra, ob.cdobra");
}

// The ids of the works in the same order: an update in place keeps them.
std::string ids(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT ob.idobrapublica FROM shsincronizacao.tbobrapublica ob LEFT JOIN "
        "shcontabil.tbunidadegestora ug ON ug.idunidadegestora = ob.idunidadegestora ORDER BY "
        "ug.cdunidadegestora NULLS LAST, ob.cdanoobra, ob.cdobra");
}

// Units 1 and 2 registered; unit 9 of the source is not.
std::unique_ptr<ItemInstallation> installation(const SourceDatabase& source) {
    auto r = std::make_unique<ItemInstallation>(source, std::vector<std::string>{kFlag});
    r->fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1), "
        "(2, 2, 'CÂMARA', 'C', 1)");
    return r;
}

void changeSource(const SourceDatabase& source, const std::string& sql) {
    runPsql(source.connection().database, {"-v", "ON_ERROR_STOP=1", "-c", sql});
}

// The second run's source: a new description, value and follow-up for work 1/2024 of unit 1,
// a street code for 2/2024, another value for the unregistered unit's work.
const char* const kChanges =
    "UPDATE weo.tbobra SET obrdescricao = 'Pavimentação da Rua D''Ávila - 2ª etapa', obrvalor "
    "= 175000 WHERE clicodigo = 1 AND obrano = 2024 AND obrnumero = 1;"
    "INSERT INTO weo.tbobraacompanhamento VALUES (1, 1, 2024, 1, 4, 3);"
    "UPDATE weo.tbobraendereco SET logcodigo = 1 WHERE clicodigo = 1 AND obrano = 2024 AND "
    "obrnumero = 2;"
    "UPDATE weo.tbobra SET obrvalor = 20 WHERE clicodigo = 9";

const char* const kFirst =
    // No address at all: empty texts; the latest follow-up of type 7.
    "1|2023|3|Drenagem pluvial||2023-08-01|<null>|60|Por Terceiros|3.0000|Unidade|5000.00|"
    "Em Andamento||||||||||S|1|S\n"
    // The street and district by code, not the free texts; a postal code that lost its
    // leading zero; the latest follow-up other than type 1 (another unit's and another year's
    // left out); texts trimmed.
    "1|2024|1|Pavimentação da Rua D'Ávila|trecho entre a praça e o ginásio|2024-02-01|"
    "2024-11-30|300|Pela Unidade|1200.5000|M²|150000.75|Paralisada|RUA DAS FLORES|120|bloco B|"
    "CENTRO|08.950-123|SAO JOSE D'OESTE|SC|-27.3548|-49.125|S|1|S\n"
    // Free texts trimmed; an eight-digit postal code; a latitude without its seconds; no
    // dates, days, quantity or unit of measure; no value gives 0; type 1 only: finished.
    "1|2024|2|Reforma da escola||<null>|<null>|<null>|Por Terceiros|<null>||0.00|Concluída|"
    "Estrada Geral|s/n||Linha São Pedro|88.900-000|Joinville|SC||-48.5030|S|1|S\n"
    "2|2023|5|Construção da sede|sem endereço|2023-03-10|<null>|90|Por Terceiros|1.0000|"
    "Unidade|80000.00|Cancelada||||||||||S|1|S\n"
    // An unknown follow-up type is under way; no postal code or coordinates.
    "2|2024|7|Ponte do arroio||2024-05-02|<null>|45|Pela Unidade|2.0000|Unidade|12500.10|"
    "Em Andamento|AVENIDA brasil|7||vila nova||Atlântida|ZZ|||S|1|S\n"
    // A unit no client row registers: stored without one; no follow-up: finished.
    "<none>|2024|1|Obra de unidade não cadastrada||<null>|<null>|<null>|Pela Unidade|<null>||"
    "10.00|Concluída||||||||||S|1|S\n";

}  // namespace

TEST(PublicWorks, TheFirstRunWritesEveryWorkWithItsSituationAndAddress) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    std::unique_ptr<ItemInstallation> r = installation(*source);

    run::RunReport report = r->go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r->fx.logText();
    EXPECT_EQ(works(*r), kFirst);
    EXPECT_NE(r->fx.logText().find(kSuccess), std::string::npos) << r->fx.logText();
    EXPECT_EQ(r->fx.logText().find("Erro"), std::string::npos) << r->fx.logText();
}

// The second run updates every work of a registered unit in place (same ids, nothing new):
// flsincronizado and idusuariolog set again, flvisivelapp as the client left it. The work of
// the unregistered unit is never found, its insert is refused as present, and it keeps what
// the first run wrote.
TEST(PublicWorks, ASecondRunUpdatesInPlaceKeepsTheVisibilityAndAddsNothing) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    std::unique_ptr<ItemInstallation> r = installation(*source);
    ASSERT_EQ(r->go().outcome, run::RunResult::Success) << r->fx.logText();
    const std::string before = ids(*r);

    changeSource(*source, kChanges);
    r->fx.client->exec(
        "UPDATE shsincronizacao.tbobrapublica SET flsincronizado = 'N', idusuariolog = 7;"
        "UPDATE shsincronizacao.tbobrapublica SET flvisivelapp = 'N' WHERE cdanoobra = 2024 AND "
        "cdobra = 1 AND idunidadegestora = 1");
    run::RunReport report = r->go();
    ASSERT_EQ(report.outcome, run::RunResult::Success) << r->fx.logText();
    EXPECT_EQ(r->fx.logText().find("Erro"), std::string::npos) << r->fx.logText();
    EXPECT_EQ(ids(*r), before) << "every work updated in place, none inserted";
    EXPECT_EQ(works(*r),
              "1|2023|3|Drenagem pluvial||2023-08-01|<null>|60|Por Terceiros|3.0000|Unidade|"
              "5000.00|Em Andamento||||||||||S|1|S\n"
              "1|2024|1|Pavimentação da Rua D'Ávila - 2ª etapa|trecho entre a praça e o ginásio|"
              "2024-02-01|2024-11-30|300|Pela Unidade|1200.5000|M²|175000.00|Concluída|RUA DAS "
              "FLORES|120|bloco B|CENTRO|08.950-123|SAO JOSE D'OESTE|SC|-27.3548|-49.125|S|1|N\n"
              "1|2024|2|Reforma da escola||<null>|<null>|<null>|Por Terceiros|<null>||0.00|"
              "Concluída|RUA DAS FLORES|s/n||Linha São Pedro|88.900-000|Joinville|SC||-48.5030|"
              "S|1|S\n"
              "2|2023|5|Construção da sede|sem endereço|2023-03-10|<null>|90|Por Terceiros|"
              "1.0000|Unidade|80000.00|Cancelada||||||||||S|1|S\n"
              "2|2024|7|Ponte do arroio||2024-05-02|<null>|45|Pela Unidade|2.0000|Unidade|"
              "12500.10|Em Andamento|AVENIDA brasil|7||vila nova||Atlântida|ZZ|||S|1|S\n"
              "<none>|2024|1|Obra de unidade não cadastrada||<null>|<null>|<null>|Pela Unidade|"
              "<null>||10.00|Concluída||||||||||N|7|S\n");
}

// A write the client database refuses, insert or update, is logged once with the prefix and
// the server's message and fails the item; the other works are still written.
TEST(PublicWorks, ARefusedWriteIsLoggedAndFailsTheItemWhileTheOtherWorksGoIn) {
    struct Case {
        const char* what;
        bool firstRunBefore;  // a clean run first, so the refused write is an update
        std::string check;
        std::string refused;  // the refused work's row as it is left
        std::string other;    // another work's row, written all the same
    };
    const std::vector<Case> cases = {
        {"a refused insert", false, "CHECK (dsobra <> 'Construção da sede')", "",
         "2|2024|7|Ponte do arroio||2024-05-02|<null>|45|Pela Unidade|2.0000|Unidade|12500.10|"
         "Em Andamento|AVENIDA brasil|7||vila nova||Atlântida|ZZ|||S|1|S\n"},
        {"a refused update", true, "CHECK (vlobra < 160000)",
         "1|2024|1|Pavimentação da Rua D'Ávila|trecho entre a praça e o ginásio|2024-02-01|"
         "2024-11-30|300|Pela Unidade|1200.5000|M²|150000.75|Paralisada|RUA DAS FLORES|120|"
         "bloco B|CENTRO|08.950-123|SAO JOSE D'OESTE|SC|-27.3548|-49.125|S|1|S\n",
         "1|2024|2|Reforma da escola||<null>|<null>|<null>|Por Terceiros|<null>||0.00|"
         "Concluída|RUA DAS FLORES|s/n||Linha São Pedro|88.900-000|Joinville|SC||-48.5030|S|1|"
         "S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        std::unique_ptr<ItemInstallation> r = installation(*source);
        if (c.firstRunBefore) {
            ASSERT_EQ(r->go().outcome, run::RunResult::Success) << r->fx.logText();
            changeSource(*source, kChanges);
        }
        r->fx.client->exec("ALTER TABLE shsincronizacao.tbobrapublica ADD CONSTRAINT ckrecusa " +
                           c.check);

        run::RunReport report = r->go();
        EXPECT_EQ(report.outcome, run::RunResult::Failed);
        const std::string log = r->fx.logText();
        EXPECT_EQ(occurrences(log, kPrefix), 1u) << log;
        EXPECT_NE(log.find("ckrecusa"), std::string::npos) << "the server's message: " << log;
        EXPECT_EQ(log.find(kSuccess), std::string::npos) << log;
        const std::string rows = works(*r);
        EXPECT_EQ(lines(rows), 6 - (c.refused.empty() ? 1 : 0)) << rows;
        if (!c.refused.empty()) {
            EXPECT_NE(rows.find(c.refused), std::string::npos) << "left as it was: " << rows;
        }
        EXPECT_NE(rows.find(c.other), std::string::npos) << "written all the same: " << rows;
    }
}
