// Payroll managing units: the bodies for which the source system runs a payroll, distinct from
// the accounting managing units. One source system also keeps its allocation units
// (lotações / organogramas) here; the others register them with the employees' situations.
#include "db/ProDatConexa.h"
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/RunUi.h"
#include "run/entity/EntityEngine.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Unidades Gestoras da Folha...";
const char* const kPrefix = "Erro ao sincronizar as Unidades Gestoras da Folha. ";

// The id is the next free one, or the sequence's next value for the one source system whose
// client databases draw it from there.
std::string unitInsert(const std::string& nextId) {
    return "INSERT INTO shsincronizacao.tbunidadegestorafolha (idunidadegestorafolha, "
           "cdunidadegestorafolha, nmunidadegestorafolha, idunidadegestora, idusuariolog) "
           "VALUES (" +
           nextId + ", $1, $2, null, 1)";
}
const char* const kMaxPlusOne =
    "(select coalesce(max(idunidadegestorafolha)+1,1) from shsincronizacao.tbunidadegestorafolha)";
const char* const kSequence =
    "(select nextval('shsincronizacao.sqidunidadegestorafolha') as next_id)";

// The portal's view over the payroll tables follows every change of them.
bool refreshSituations(RunContext& ctx) {
    execOnClient(ctx, "REFRESH MATERIALIZED VIEW shsincronizacao.mvsituacaoservidor;");
    return true;
}

Variant variant(int empresa, std::string caption, const std::string& nextId, SqlText query) {
    const UnitParts parts{
        .caption = std::move(caption),
        .errorPrefix = kPrefix,
        .statement = unitInsert(nextId),
        .params = {colText("cdunidadegestorafolha"), upper(colText("nmunidadegestorafolha"))},
        .codeColumn = "cdunidadegestorafolha",
        .nameColumn = "nmunidadegestorafolha",
        .after = refreshSituations};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(
        2, kCaption, kMaxPlusOne,
        fixedText(
            "select   clicodigo as cdunidadegestorafolha,   uninomerazao as nmunidadegestorafolha "
            "from   wun.tbcliente cl left join   wun.tbunico un on   un.unicodigo = cl.unicodigo "
            "where   1 = 1 "));
    v.preFilter = PreFilter{fixedText("SELECT cdunidadegestorafolha FROM "
                                      "shsincronizacao.tbunidadegestorafolha"),
                            "clicodigo"};
    return v;
}

Variant betha() {
    return variant(
        3, kCaption, kMaxPlusOne,
        fixedText(
            "select    i_entidades as cdunidadegestorafolha,    apelido as nmunidadegestorafolha  "
            "from    bethadba.entidades  order by    apelido ASC "));
}

const char* const kPublicaUnits =
    "select    emp.numemp as cdunidadegestorafolha, \t emp.nomemp as nmunidadegestorafolha  "
    "from    r030emp emp order by   1 ";

const char* const kPublicaAllocations =
    "select    org.taborg as cdunidadegestorafolha, \t org.numloc as cdlotacao,   msk.codloc as "
    "cdmascara,   org.nomloc as nmlotacao from   r016hie msk inner join   r016orn org on   "
    "org.taborg = msk.taborg and    org.numloc = msk.numloc order by   org.taborg,   msk.codloc ";

// The organogram table number stands for the managing unit's code.
const char* const kAllocationInsert =
    "INSERT INTO shsincronizacao.tblotacao (idlotacao, idunidadegestorafolha, cdlotacao, "
    "cdmascara, nmlotacao, flsincronizado, cdanoexercicio) VALUES ("
    "(select nextval('shsincronizacao.sqidlotacao') as next_id), "
    "(select idunidadegestorafolha from shsincronizacao.tbunidadegestorafolha where "
    "cdunidadegestorafolha = $1), $2, $3, $4, 'S', $5)";

const db::ResultSet& readSource(RunContext& ctx, const char* sql) {
    db::Query& source = ctx.dm.ZQryOrigem01;
    source.close();
    source.setSql(sql);
    source.setParams({});
    source.open();
    ctx.stats.read += static_cast<long long>(source.result().rowCount());
    return source.result();
}

// Two steps: the managing units, then their allocation units. Allocation units are written
// only while nothing has failed, so none hangs from a unit that did not go in.
bool publicaLoad(RunContext& ctx, const RowWriter& units) {
    bool result = writeRows(readSource(ctx, kPublicaUnits), units, ctx, ctx.stats);

    ctx.ui.setItemCaption("Etapa 2 - Sincronizando Lotações / Organogramas...");
    RowWriter allocations;
    allocations.statement = kAllocationInsert;
    // The name as read: only the situations item's IPM and Betha Sapo variants use ucword.
    allocations.params = {colText("cdunidadegestorafolha"), colText("cdlotacao"),
                          colText("cdmascara"), colText("nmlotacao"), anoSincronizacao()};
    allocations.errorPrefix = "Erro ao sincronizar as Lotações / Organogramas. ";
    allocations.codeColumn = "cdmascara";
    allocations.nameColumn = "nmlotacao";
    allocations.stopAtFirstFailure = true;
    if (!result)  // still read and shown, no longer written
        allocations.skip = [](const SourceRow&) { return true; };
    if (!writeRows(readSource(ctx, kPublicaAllocations), allocations, ctx, ctx.stats))
        result = false;
    return result;
}

Variant publica() {
    Variant v = variant(6, "Etapa 1 - Sincronizando Unidades Gestoras da Folha...", kSequence,
                        fixedText(kPublicaUnits));
    v.load = publicaLoad;
    return v;
}

Variant equiplano() {
    return variant(8, "", kMaxPlusOne,
                   fixedText("SELECT    CODENTIDADE AS CDUNIDADEGESTORAFOLHA,    NOME AS "
                             "NMUNIDADEGESTORAFOLHA  FROM "
                             "   ENTIDADE "));
}

}  // namespace

const Unit& UniUniGesLot() {
    static const Unit unit{"UniUniGesLot", {ipm(), betha(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
