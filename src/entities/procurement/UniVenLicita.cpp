// Winners of the year's bids: per bid and supplier the total of the quotations it won, the
// supplier registered in the person registry from its IPM register and address; each winner
// looked up by bid and person and updated in place, or inserted.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/persons/UniCadPessoa.h"
#include "entities/procurement/ProcurementKeys.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// A winner of a bid that is not registered has no bid to be found by: it is inserted again and
// refused by the client database as present.
const std::string kUpdateOrInsert =
    "WITH atualizado AS (UPDATE shsincronizacao.tbvencedorlicitacao SET vlfornecedor = $5 "
    "WHERE idlicitacao = " +
    bidByKey(1) +
    " AND idpessoa = $4 RETURNING 1) INSERT INTO shsincronizacao.tbvencedorlicitacao "
    "(idvencedorlicitacao, idlicitacao, idpessoa, vlfornecedor, flsincronizado, idusuariolog) "
    "SELECT (SELECT nextval('shsincronizacao.sqidvencedorlicitacao') as next_id), " +
    bidByKey(1) + ", $4, $5, 'S', 1 WHERE NOT EXISTS (SELECT 1 FROM atualizado)";

// Suppliers without an address record are left out by the inner joins.
std::string winnersQuery(const RunSettings& s) {
    return "select    vcd.cdunidadegestora,   vcd.cdanoexercicio,   vcd.nrlicitacao,   "
           "vcd.unicodigo,   case when uni.unitipopessoa = 1 then 'F' else 'J' end as fltipo,   "
           "uni.unicpfcnpj as cdcpfcnpj,   uni.unirgie as cdrginscricao,   uni.uninomerazao as "
           "nmpessoa,   tlg.tplnome||' '||log.lognome as dsendereco,   uen.unenumero as "
           "dsnumero,   uen.unecomplemento as dscomplemento,   bai.bainome as nmbairro,   " +
           ipmPostalCode("uen.cplcep") +
           " as cdcep,   cid.cidnome as nmcidade,   est.estsigla as flsigla,   "
           "vcd.vlfornecedor from (   select      lic.clicodigo as cdunidadegestora,     "
           "lic.licano as cdanoexercicio,     lic.licnro as nrlicitacao,     ven.unicodigo,     "
           "sum(ven.qcpvlrtotal) as vlfornecedor   from      wco.tblicitacao lic   inner join    "
           " wco.tbminuta min   on     min.clicodigo = lic.clicodigo and      min.minano = "
           "lic.minano and      min.minnro = lic.minnro   inner join     wco.vw_qcp_vencedor "
           "ven   on     ven.clicodigo = min.clicodigo and     ven.minano = min.minano and     "
           "ven.minnro = min.minnro     where     lic.licano = " +
           s.ano +
           "   group by     1, 2, 3, 4   order by     1, 2, 3 ) vcd inner join   wun.tbunico uni "
           "on   uni.unicodigo = vcd.unicodigo inner join   wun.tbunicoendereco uen on   "
           "uen.unicodigo = uni.unicodigo inner join   wun.tblogradouro log on   log.logcodigo "
           "= uen.logcodigo inner join   wun.tbtipolograd tlg on   tlg.tplcodigo = log.tplcodigo "
           "inner join   wun.tbbairro bai on   bai.baicodigo = uen.baicodigo inner join   "
           "wun.tbcidade cid on   cid.cidcodigo = uen.cidcodigo inner join   wun.tbestado est on "
           "  est.estcodigo = cid.estcodigo ";
}

Variant ipm() {
    const UnitParts parts{
        .caption = "Sincronizando Vencedores de Licitação...",
        .errorPrefix = "Erro ao Sincronizar o Vencedor de Licitação. ",
        .statement = kUpdateOrInsert,
        .params = {ValorOuNull(colText("cdunidadegestora")), ValorOuNull(colText("cdanoexercicio")),
                   ValorOuNull(colText("nrlicitacao")), col("idpessoa"),
                   FormataNumeroSql(colText("vlfornecedor"))},
        .codeColumn = "cdcpfcnpj",
        .nameColumn = "nmpessoa"};
    Variant v = parts.variant(2, winnersQuery);
    // Every row has a city: the address tables are joined with inner joins.
    v.lookups = {personLookup(fullForm(CityRule::Always))};
    return v;
}

}  // namespace

const Unit& UniVenLicita() {
    static const Unit unit{"UniVenLicita", {ipm()}};
    return unit;
}

}  // namespace orvane::entities
