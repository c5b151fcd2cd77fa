// Physical goals of actions (metas físicas das ações): the quantity of a goal planned for a
// budget action in each year of the multi-year plan in force, stored under the
// synchronization year with the year it refers to. The goal, unit, program and action must
// have been copied for the year first; one not found gives a NULL id. Insert-only. Only IPM
// offers them; the other systems log a line.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Metas Físicas de Ações...";
const char* const kPrefix = "Erro ao sincronizar as Metas Físicas de Ações. ";

// The plan's first year $1 and the codes are bound, the year $2 too; every id is found inside
// the insert, the unit through the body of the year.
const char* const kInsert =
    "INSERT INTO shcontabil.tbmetafisicaacao (idmetafisicaacao, idvigenciappa, cdanoexercicio, "
    "idunidade, idprograma, idprojetoatividade, idmetafisica, cdanoreferencia, vlmetafisica) "
    "VALUES ((select coalesce(max(idmetafisicaacao)+1,1) from shcontabil.tbmetafisicaacao), "
    "(select idvigenciappa from shcontabil.tbvigenciappa where cdanoinicial = $1), $2, "
    "(select idunidade from shcontabil.tbunidade where cdunidade = $3 and idorgao = (select "
    "idorgao from shcontabil.tborgao where cdanoexercicio = $2 and cdorgao = $4)), "
    "(select idprograma from shcontabil.tbprograma where cdanoexercicio = $2 and cdprograma = "
    "$5), "
    "(select idprojetoatividade from shcontabil.tbprojetoatividade where cdanoexercicio = $2 and "
    "cdprojetoatividade = $6), "
    "(select idmetafisica from shcontabil.tbmetafisica where cdmetafisica = $7), $8, $9)";

// The plan in force is the one beginning latest in or before the year; all of its years are
// read.
std::string ipmQuery(const RunSettings& s) {
    const std::string& year = s.ano;
    return "select   " + year + " as cdanoexercicio, " +
           "  (select ppaanoini from wpl.tbcadppa where  ppaanoini <= " + year +
           " order by ppaanoini desc limit 1) as cdanovigenciappa, " +
           "  fp.fipano as cdanoreferencia, " + "  dt.orgcodigo as cdorgao, " +
           "  dt.undcodigo as cdunidade, " + "  dt.prgcodigo as cdprograma, " +
           "  dt.acacodigo as cdprojetoatividade, " + "  mf.mtfcodigo as cdmetafisica, " +
           "  fp.fipquantidade as vlmetafisica " + "from " + "  wpl.tbfisicappa fp " +
           "left join " + "  wpl.tbrefdot dt " + "on " + "  dt.ppacodigo = fp.ppacodigo and " +
           "  dt.refsequencia = fp.refsequencia " + "left join " + "  wpl.tbmetafisica mf " +
           "on " + "  mf.mtfcodigo = fp.mtfcodigo " + "where " + "  fp.ppacodigo = ( " +
           "    select " + "      ppacodigo " + "    from " + "      wpl.tbcadppa " + "    where " +
           "      ppaanoini <= " + year + " " + "    order by " + "      ppaanoini desc" +
           "    limit 1 " + "  ) " + "order by " + "  2,3,4,5,1,6 ";
}

Variant ipm() {
    Variant v;
    v.empresa = 2;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = ipmQuery;
    v.statement = kInsert;
    // The source's own year column is not used: the configured year is written.
    v.params = {ValorOuNull(col("cdanovigenciappa")), anoSincronizacao(),
                ValorOuNull(col("cdunidade")),        ValorOuNull(col("cdorgao")),
                ValorOuNull(col("cdprograma")),       ValorOuNull(col("cdprojetoatividade")),
                ValorOuNull(col("cdmetafisica")),     ValorOuNull(col("cdanoreferencia")),
                FormataNumeroSql(col("vlmetafisica"))};
    v.rowCaption = [](const SourceRow& row) {
        return row["cdorgao"] + "." + row["cdunidade"] + "." + row["cdprograma"] + "." +
               row["cdprojetoatividade"];
    };
    return v;
}

Variant logOnly(int empresa, const std::string& system) {
    return logOnlyVariant(
        empresa, kCaption,
        "Busca de Metas Físicas de Ações não desenvolvida para o sistema " + system + "!!!");
}

}  // namespace

const Unit& UniMetFisAca() {
    static const Unit unit{
        "UniMetFisAca",
        {ipm(), logOnly(3, "Betha - Sapo"), logOnly(4, "GovBr - Pronim"),
         logOnly(5, "Elotech - Gestão Pública"), logOnly(6, "Pública - e-Pública")}};
    return unit;
}

}  // namespace orvane::entities
