// The engine's find-or-create look-up on a real client database: a record found by its key or
// registered with the id drawn first; the drawn id is used only when its insert went in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/entity/EntityEngine.h"
#include "run/entity/FindOrCreate.h"
#include "support/ItemInstallation.h"

using namespace orvane;
using namespace orvane::test;

TEST(FindOrCreate, UsesTheDrawnIdOnlyWhenItsInsertWentInAndLooksUpAgainAfterADuplicate) {
    std::unique_ptr<SourceDatabase> source = ipmSource();
    ItemInstallation r(*source);
    // The sequence starts at 100 so that a drawn id can't be confused with the seeded 7. UNIQUE on
    // cdcodigo makes the insert of 'tarde' a duplicate, and ckrecusa refuses a row for another
    // reason. fnbusca counts its calls per code in tbvezes; that count must outlast the failed
    // insert, or the second look-up of 'tarde' would miss too.
    r.fx.client->exec(
        "CREATE TABLE public.tbcodigo (id integer PRIMARY KEY, cdcodigo text UNIQUE, nmcodigo "
        "text CONSTRAINT ckrecusa CHECK (nmcodigo <> 'recusado'));"
        "CREATE SEQUENCE public.sqcodigo START 100;"
        "INSERT INTO public.tbcodigo VALUES (7, 'tarde', 'Registrado por outro');"
        "CREATE TABLE public.tbchamador (n integer PRIMARY KEY, id integer);"
        // The first look-up of 'tarde' misses, as if another writer registered it meanwhile.
        "CREATE TABLE public.tbvezes (cdcodigo text PRIMARY KEY, n integer);"
        "CREATE FUNCTION public.fnbusca(p text) RETURNS integer LANGUAGE plpgsql AS $$ BEGIN "
        "INSERT INTO public.tbvezes VALUES (p, 1) ON CONFLICT (cdcodigo) DO UPDATE SET n = "
        "tbvezes.n + 1; IF p = 'tarde' AND (SELECT n FROM public.tbvezes WHERE cdcodigo = p) = 1 "
        "THEN RETURN NULL; END IF; RETURN (SELECT id FROM public.tbcodigo WHERE cdcodigo = p); "
        "END $$;");
    r.connect(*source);

    // The source query has no id column: the look-up supplies it under the name in column, and the
    // caller's insert reads it through col("id"). In insertSql the drawn id is $1, so values
    // starts at $2.
    run::FindOrCreate f;
    f.column = "id";
    f.lookupSql = "SELECT public.fnbusca($1)";
    f.key = {run::col("cdcodigo")};
    f.nextIdSql = "(select nextval('public.sqcodigo') as nextid)";
    f.insertSql = "INSERT INTO public.tbcodigo (id, cdcodigo, nmcodigo) VALUES ($1, $2, $3)";
    f.values = {run::col("cdcodigo"), run::col("nmcodigo")};
    f.prefix = "Erro ao sincronizar os Códigos. ";
    // Rows 5 (NULL) and 6 (blanks only) fail this condition; they get a null id and log no error.
    f.needed = run::given("cdcodigo");

    run::Variant v;
    v.empresa = 2;
    v.caption = "Sincronizando...";
    v.errorPrefix = "Erro ao gravar o chamador. ";
    // Row order matters: row 1 registers 'novo' with 100 before row 2 asks for it, and row 3 draws
    // 101, which its duplicate leaves unused.
    v.query = [](const run::RunSettings&) {
        return std::string(
            "SELECT * FROM (VALUES (1, 'novo', 'Novo'), (2, 'novo', 'Novo'), (3, 'tarde', "
            "'Tarde'), (4, 'ruim', 'recusado'), (5, NULL, 'Sem código'), (6, '  ', 'Branco')) "
            "AS t(n, cdcodigo, nmcodigo) ORDER BY 1");
    };
    v.statement = "INSERT INTO public.tbchamador (n, id) VALUES ($1, $2)";
    v.params = {run::col("n"), run::col("id")};
    v.codeColumn = "n";
    v.lookups = {run::findOrCreate(f)};
    run::RunSettings settings;
    run::RunContext ctx{settings, r.dm, r.log, r.ui, true, {}, nullptr};

    // Row 4 alone makes the result false, yet its caller row is still written, with a null id.
    EXPECT_FALSE(run::runVariant(v, ctx)) << "a refused insert fails the item";
    EXPECT_EQ(r.fx.client->query("SELECT string_agg(n || '=' || coalesce(id::text, 'null'), ' ' "
                                 "ORDER BY n) FROM public.tbchamador"),
              "1=100 2=100 3=7 4=null 5=null 6=null\n")
        << "a new record takes its drawn id and is found again from memory; after a duplicate "
           "the record is looked up again (not the drawn 101); a refused one and a blank code "
           "give null";
    EXPECT_EQ(r.fx.client->query("SELECT string_agg(id || ':' || cdcodigo, ' ' ORDER BY id) FROM "
                                 "public.tbcodigo"),
              "7:tarde 100:novo\n");
    const std::string log = r.fx.logText();
    // One message, for 'ruim': the duplicate of 'tarde' is resolved without being logged as an
    // error.
    EXPECT_EQ(occurrences(log, "Erro ao sincronizar os Códigos. "), 1u) << log;
    EXPECT_NE(log.find("ckrecusa"), std::string::npos) << "the server's own message:\n" << log;
}
