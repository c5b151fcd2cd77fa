// Monthly closings (fechamento mensal): the last month each managing unit has closed in the
// year, with the date of the run. One row per year and unit, created once and then updated on
// every run. IPM, Betha Sapo and Elotech create the rows of the year's units with month 0 and
// then update them from the closed months; e-Pública looks each unit's row up and updates or
// creates it.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Fechamentos Mensais...";
const char* const kPrefix = "Erro ao sincronizar os Fechamentos Mensais. ";

const char* const kUnit =
    "(select idunidadegestora from shcontabil.tbunidadegestora where cdunidadegestora = $2)";

const std::string kCreate =
    "INSERT INTO shcontabil.tbfechamentomensal (idfechamentomensal, cdanoexercicio, "
    "idunidadegestora, cdmesfechado, dtsincronizacao) VALUES ((select "
    "coalesce(max(idfechamentomensal)+1,1) from shcontabil.tbfechamentomensal), $1, " +
    std::string(kUnit) + ", 0, (SELECT cast(now() AS date)))";

const std::string kUpdate =
    "UPDATE shcontabil.tbfechamentomensal SET cdmesfechado = $3, dtsincronizacao = (SELECT "
    "cast(now() AS date)) WHERE cdanoexercicio = $1 AND idunidadegestora = " +
    std::string(kUnit);

// The row of the unit updated when there is one, created with the month otherwise, in one
// statement; a unit without a registered managing unit is created once and then refused by
// the client database's key as present.
const std::string kUpdateOrCreate =
    "WITH atualizado AS (" + kUpdate +
    " RETURNING 1) INSERT INTO shcontabil.tbfechamentomensal (idfechamentomensal, "
    "cdanoexercicio, idunidadegestora, cdmesfechado, dtsincronizacao) SELECT (select "
    "coalesce(max(idfechamentomensal)+1,1) from shcontabil.tbfechamentomensal), $1, " +
    std::string(kUnit) +
    ", $3, (SELECT cast(now() AS date)) WHERE NOT EXISTS (SELECT 1 FROM atualizado)";

std::string unitAndMonth(const SourceRow& row) {
    return row["cdunidadegestora"] + " - " + row["cdmesfechado"];
}

std::vector<Expr> updateParams() {
    return {anoSincronizacao(), colText("cdunidadegestora"), colText("cdmesfechado")};
}

// The creation pass (no row caption; its prefix names the managing units), then the update
// pass, which runs whatever the first gave.
Variant createThenUpdate(int empresa, SqlText units, SqlText closedMonths) {
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = "Erro ao sincronizar as Unidades Gestoras. ";
    v.query = std::move(units);
    v.statement = kCreate;
    v.params = {colText("cdanoexercicio"), colText("cdunidadegestora")};
    v.rowCaption = [](const SourceRow&) { return std::string(); };

    Variant update;
    update.empresa = empresa;
    update.caption = kCaption;
    update.errorPrefix = kPrefix;
    update.query = std::move(closedMonths);
    update.statement = kUpdate;
    update.params = updateParams();
    update.rowCaption = unitAndMonth;
    update.runsAfterFailure = true;
    v.stages = {update};
    return v;
}

// IPM: the month of the unit's date configuration of type 1, the month before it unless the
// year's closing has status 5.
Variant ipm() {
    const std::string from =
        "from    wcp.tbconfdata vi left join   wcp.tbencerramento en on   en.clicodigo = "
        "vi.clicodigo and   en.loaano = vi.loaano         where    vi.loaano = ";
    return createThenUpdate(
        2,
        [from](const RunSettings& s) {
            return "select    vi.loaano as cdanoexercicio,   vi.clicodigo as cdunidadegestora " +
                   from + s.ano + " group by   1,2 ";
        },
        [from](const RunSettings& s) {
            return "select    vi.loaano as cdanoexercicio,   vi.clicodigo as cdunidadegestora,   "
                   "case     when en.encsituacao = 5 then vi.cfdmes     else vi.cfdmes-1   end "
                   "as cdmesfechado " +
                   from + s.ano + " and   vi.cfdtipo = 1 ";
        });
}

// Betha Sapo: the highest month closed per entity.
Variant betha() {
    return createThenUpdate(
        3,
        [](const RunSettings& s) {
            return "SELECT   ano_exerc AS cdanoexercicio,    i_entidades AS cdunidadegestora "
                   "FROM    sapo.encer_mensal  WHERE    ano_exerc = " +
                   s.ano + " GROUP BY   ano_exerc,   i_entidades ";
        },
        [](const RunSettings& s) {
            return "SELECT   ano_exerc AS cdanoexercicio,    i_entidades AS cdunidadegestora,   "
                   "max(mes) AS cdmesfechado FROM    sapo.encer_mensal  WHERE    ano_exerc = " +
                   s.ano + " GROUP BY   ano_exerc,   i_entidades ";
        });
}

// Elotech: the highest month with situation F per entity.
Variant elotech() {
    return createThenUpdate(
        5,
        [](const RunSettings& s) {
            return "select    exercicio as cdanoexercicio,   entidade as cdunidadegestora from  "
                   "  siscop.exercicio_mes  where    exercicio = " +
                   s.ano + " and   situacao = 'F' group by   exercicio,   entidade ";
        },
        [](const RunSettings& s) {
            return "select    exercicio as cdanoexercicio,   entidade as cdunidadegestora,   "
                   "max(mes) as cdmesfechado from    siscop.exercicio_mes  where    exercicio = " +
                   s.ano + " and   situacao = 'F' group by   exercicio,   entidade ";
        });
}

// e-Pública: every managing unit gets the month of the principal blocking date of the
// source's unit 1 (module 1), 0 when there is none.
Variant publica() {
    Variant v;
    v.empresa = 6;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = [](const RunSettings& s) {
        return "SELECT   " + s.ano +
               " AS cdanoexercicio,   ug.cd_unidade_gestora as cdunidadegestora,   coalesce((    "
               "  SELECT        EXTRACT(MONTH FROM dt_bloqueio)      FROM        bloqueio_data  "
               "    WHERE        EXTRACT(YEAR FROM dt_bloqueio) = " +
               s.ano +
               " AND          unidade_gestora_id = 1 AND          tp_modulo = 1 AND          "
               "fl_principal = 1    ), 0) AS cdmesfechado FROM   unidade_gestora ug ";
    };
    v.statement = kUpdateOrCreate;
    v.params = updateParams();
    v.rowCaption = unitAndMonth;
    return v;
}

}  // namespace

const Unit& UniFecMensal() {
    static const Unit unit{"UniFecMensal", {ipm(), betha(), elotech(), publica()}};
    return unit;
}

}  // namespace orvane::entities
