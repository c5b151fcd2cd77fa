// New ids drawn by the frame for a table the item cleared, against the real test PostgreSQL
// server: a reload gets ids above every row it kept, each once, and the same rows as the insert
// that computes max(id)+1 itself; a collision on the id column fails the row, while a repeat of
// the natural key stays a row already present.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/DbError.h"
#include "db/ProDatConexa.h"
#include "run/entity/EntityEngine.h"
#include "run/log/LogExecucao.h"
#include "support/ItemOutcome.h"
#include "support/LogText.h"
#include "support/PgFixture.h"
#include "support/PgScratch.h"
#include "support/RecordingUi.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using Outcome = test::ItemOutcome;

// A source table `src` (cd, nm, mes) and a client table `tbmovimento` with a surrogate id and
// the natural key (ano, cd); the item replaces the months from 3 on.
class Item {
  public:
    Item() {
        source_.exec("CREATE TABLE src (cd int, nm text, mes int)");
        client_.exec(
            "CREATE TABLE tbmovimento (idmovimento integer PRIMARY KEY, ano int, mes int, cd int, "
            "nm varchar(10), CONSTRAINT ukmovimento UNIQUE (ano, cd))");
        dm.ZCnxOrigem.params() = test::postgresParams(source_.name());
        dm.ZCnxOrigem.open();
        dm.ZCnxDestino.params() = test::postgresParams(client_.name());
        dm.ZCnxDestino.open();
        fs::create_directories(dir_);
        settings_.ano = "2024";
        settings_.mes = "3";
    }
    ~Item() { fs::remove_all(dir_); }

    // Source rows 1..count, month 1 + cd % 12, named "N<cd>".
    void fillSource(int count) {
        source_.exec(
            "TRUNCATE src; INSERT INTO src SELECT g, 'N' || g, 1 + g % 12 FROM "
            "generate_series(1, " +
            std::to_string(count) + ") g");
    }
    // A previous load of codes 1..count with scattered ids (three times the code), so the
    // largest id kept by the clearing lies between the ids it deletes.
    void fillClient(int count) {
        client_.exec(
            "TRUNCATE tbmovimento; INSERT INTO tbmovimento SELECT 3 * g, 2024, 1 + g % 12, g, "
            "'ANTIGO' FROM generate_series(1, " +
            std::to_string(count) + ") g");
    }

    // `drawn`: the id bound by the frame; otherwise computed by the insert, as before.
    run::Variant variant(bool drawn) const {
        run::Variant v;
        v.empresa = 2;
        v.caption = "Sincronizando o movimento...";
        v.errorPrefix = "Erro ao sincronizar o movimento. ";
        v.clearing = run::Clearing{"Erro ao limpar o movimento. ", {[](const run::RunSettings& s) {
                                       return "DELETE FROM public.tbmovimento WHERE ano = " +
                                              s.ano + " AND mes >= " + s.mes;
                                   }}};
        v.query = [](const run::RunSettings&) {
            return std::string("SELECT cd, nm, mes FROM src ORDER BY cd");
        };
        const std::string id =
            drawn ? "$4" : "(select coalesce(max(idmovimento)+1,1) from public.tbmovimento)";
        v.statement = "INSERT INTO public.tbmovimento (idmovimento, ano, mes, cd, nm) VALUES (" +
                      id + ", 2024, $1, $2, $3)";
        v.params = {run::col("mes"), run::col("cd"), run::col("nm")};
        if (drawn)
            v.drawnIds = run::DrawnIds{"public.tbmovimento", "idmovimento"};
        v.codeColumn = "cd";
        return v;
    }

    Outcome run(const run::Variant& v, bool pipelined) {
        return test::runItem(v, settings_, dm, ui, dir_ / "LogExecucao.log", pipelined);
    }

    std::string client(const std::string& sql) const { return client_.query(sql); }
    void execOnClient(const std::string& sql) const { client_.exec(sql); }
    // Every row without its id, ordered.
    std::string rows() const {
        return client_.query(
            "SELECT ano || '|' || mes || '|' || cd || '|' || nm FROM tbmovimento ORDER BY cd");
    }
    std::string log() const { return test::logWithoutTimes(dir_ / "LogExecucao.log"); }
    void clearLog() { fs::remove(dir_ / "LogExecucao.log"); }

    db::TTelDatConexa dm;
    test::RecordingUi ui;

  private:
    test::PgDatabase source_{"ids_source", {}};
    test::PgDatabase client_{"ids_client", {}};
    fs::path dir_ = fs::temp_directory_path() / ("orvane-ids-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    run::RunSettings settings_;
};

using test::count;

// The new rows' ids as offsets from the largest id kept: lowest | highest | rows | distinct.
const char* const kNewIds =
    "SELECT min(idmovimento) - k || '|' || max(idmovimento) - k || '|' || count(*) || '|' || "
    "count(DISTINCT idmovimento) FROM tbmovimento, (SELECT max(idmovimento) AS k FROM "
    "tbmovimento WHERE nm = 'ANTIGO') kept WHERE nm <> 'ANTIGO' GROUP BY k";

}  // namespace

// The source holds codes 1..5000 while the client kept codes 1..3000 of months 1 and 2 (each
// repeated by the source, so present): the reload writes the same rows, logs and counts as the
// insert that computes its own id, and each new id is above every id kept and used once.
TEST(DrawnIds, AReloadGetsIdsAboveEveryKeptRowEachOnceAndTheRowsOfTheComputedId) {
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "fast path" : "one by one");
        Item item;
        item.fillSource(5000);

        item.fillClient(3000);
        const Outcome reference = item.run(item.variant(false), pipelined);
        const std::string referenceRows = item.rows();
        const std::string referenceLog = item.log();
        item.clearLog();

        item.fillClient(3000);
        const Outcome drawn = item.run(item.variant(true), pipelined);
        EXPECT_TRUE(drawn.ok) << item.log() << drawn.error;
        EXPECT_EQ(item.rows(), referenceRows);
        EXPECT_EQ(item.log(), referenceLog);
        EXPECT_EQ(drawn.stats.inserted, reference.stats.inserted);
        EXPECT_EQ(drawn.stats.present, reference.stats.present);
        EXPECT_EQ(drawn.stats.present, 500) << "codes 1..3000 of months 1 and 2 were kept";
        EXPECT_EQ(drawn.stats.failed, 0);
        // Row n of the source gets the largest kept id + n: code 1 is present and leaves its
        // id unused, code 5000 is the last row.
        EXPECT_EQ(item.client(kNewIds), "2|5000|4500|4500\n");
    }
}

// A row whose id is taken by another row (a trigger hands it the id of a kept row) is a
// failure logged with its values: the item fails and, in its transaction, the period stays as
// it was. A repeat of the natural key, and a refusal by a server that names no constraint,
// stay rows already present.
TEST(DrawnIds, AnIdCollisionIsAFailureAndANaturalKeyRepeatIsPresent) {
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "fast path" : "one by one");
        Item item;
        item.fillSource(300);
        item.fillClient(30);
        item.execOnClient(
            "CREATE FUNCTION collide() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.cd = 200 THEN NEW.idmovimento := 3; END IF; "
            "IF NEW.cd = 201 THEN RAISE EXCEPTION 'duplicate entry' USING ERRCODE = "
            "'unique_violation'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER collide BEFORE INSERT ON tbmovimento FOR EACH ROW EXECUTE FUNCTION "
            "collide()");
        const std::string before = item.rows();

        const Outcome out = item.run(item.variant(true), pipelined);
        EXPECT_FALSE(out.ok) << "a row lost to an id collision must fail the item";
        EXPECT_EQ(out.stats.failed, 1);
        EXPECT_EQ(out.stats.present, 5 + 1)
            << "codes 1..30 of months 1 and 2 kept, and the refusal without a constraint";
        EXPECT_EQ(out.stats.inserted, 300 - 5 - 2);
        const std::string log = item.log();
        EXPECT_EQ(count(log, "Erro ao sincronizar o movimento. "), 1u) << log;
        EXPECT_EQ(count(log, "tbmovimento_pkey"), 1u) << log;
        EXPECT_EQ(count(log, "Parâmetros: '9', '200', 'N200'"), 1u) << log;
        if (pipelined)
            EXPECT_EQ(item.rows(), before) << "the failed reload keeps the period as it was";
        else
            EXPECT_EQ(item.client("SELECT count(*) FROM tbmovimento WHERE cd IN (200, 201)"),
                      "0\n");
    }
}
