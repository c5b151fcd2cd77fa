// Public works (obras públicas), IPM only: the register of the municipality's works with their
// current situation and address. A work is identified by managing unit, year and number; one
// already in the client database is refreshed in place (its visibility in the mobile
// application stays as the client set it), a new one is inserted visible.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/persons/UniCadPessoa.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Dados Cadastrais de Obras Públicas...";
const char* const kPrefix = "Erro ao sincronizar os dados de Obras Públicas. ";

// The managing unit by its code, bound: a work whose unit is not registered gets null.
const std::string kUnit = managingUnitId(1);

// "-" degrees "." minutes seconds, null when a part is.
std::string coordinate(const std::string& degrees, const std::string& minutes,
                       const std::string& seconds) {
    return "'-'||eo." + degrees + "||'.'||eo." + minutes + "||eo." + seconds;
}

std::string query(const RunSettings&) {
    return "select   ob.clicodigo as cdunidadegestora,   ob.obrano as cdanoobra,   "
           "ob.obrnumero as cdobra,   ob.obrdescricao as dsobra,   ob.obrdetalhe as dsdetalhe,   "
           "ob.obrdatainicio as dtinicio,   ob.obrdataconclusao as dttermino,   "
           "ob.obrdiasfinalobra as nrdiaexecucao,   case     when ob.obrtipoexecucao = 1 then "
           "'Pela Unidade'     else 'Por Terceiros'   end as dstipoexecucao,   ob.obrqtd as "
           "vlquantidade,   cu.cnidescricao as dsunidademedida,   coalesce(ob.obrvalor, 0) as "
           "vlobra,   coalesce((     select       case ac.oactipo         when 2 then "
           "'Paralisada'         when 3 then 'Concluída'         when 4 then 'Cancelada'         "
           "else 'Em Andamento'       end     from       weo.tbobraacompanhamento ac     where   "
           "    ac.obrnumero = ob.obrnumero and       ac.obrano = ob.obrano and       "
           "ac.clicodigoctr = ob.clicodigo and       ac.oactipo <> 1     order by       "
           "ac.oacsequencia desc nulls last     limit 1   ), 'Concluída') as dssituacao,   case  "
           "   when eo.logcodigo is null then eo.obeendereco     else tl.tplnome||' '||lg.lognome "
           "  end as dsendereco,   eo.obeendereconumero as dsnumero,   eo.obeenderecocomplemento "
           "as dscomplemento,   case     when eo.baicodigo is null then eo.obebairro     else "
           "ba.bainome   end as dsbairro,   " +
           ipmPostalCode("eo.cplcep") +
           " as cdcep,   ci.cidnome as nmcidade,   es.estsigla as flsigla,   " +
           coordinate("obegrauslat", "obeminlat", "obeseglat") + " as cdlatitude,   " +
           coordinate("obegrauslong", "obeminlong", "obeseglong") +
           " as cdlongitude from   weo.tbobra ob left join   weo.tbobraendereco eo on   "
           "eo.clicodigo = ob.clicodigo and   eo.obrano = ob.obrano and   eo.obrnumero = "
           "ob.obrnumero left join   wun.tblogradouro lg on   lg.logcodigo = eo.logcodigo left "
           "join   wun.tbtipolograd tl on   tl.tplcodigo = lg.tplcodigo left join   wun.tbbairro "
           "ba on   ba.baicodigo = eo.baicodigo left join   wun.tbcidade ci on   ci.cidcodigo = "
           "eo.cidcodigo left join   wun.tbestado es on   es.estcodigo = ci.estcodigo left join  "
           " wun.tbcaduni cu on   cu.cnicodigo = ob.cnicodigo order by   1,2 ";
}

// The work found by unit, year and number is updated; otherwise it is inserted, in the same
// statement. A work without a registered unit is never found, so its next run inserts it again
// and the table's key (null units alike) refuses it as present.
const std::string kUpdate =
    "UPDATE shsincronizacao.tbobrapublica SET dsobra = trim($4), dsdetalhe = trim($5), "
    "dtinicio = $6, dttermino = $7, nrdiaexecucao = $8, dstipoexecucao = $9, vlquantidade = $10, "
    "dsunidademedida = $11, vlobra = $12, dssituacao = $13, dsendereco = trim($14), dsnumero = "
    "$15, dscomplemento = trim($16), dsbairro = trim($17), cdcep = $18, nmcidade = trim($19), "
    "flsigla = $20, cdlatitude = $21, cdlongitude = $22, flsincronizado = 'S', idusuariolog = 1 "
    "WHERE idunidadegestora = " +
    kUnit + " AND cdanoobra = $2 AND cdobra = $3";

const std::string kStatement =
    "WITH atualizada AS (" + kUpdate +
    " RETURNING 1) INSERT INTO shsincronizacao.tbobrapublica (idobrapublica, idunidadegestora, "
    "cdanoobra, cdobra, dsobra, dsdetalhe, dtinicio, dttermino, nrdiaexecucao, dstipoexecucao, "
    "vlquantidade, dsunidademedida, vlobra, dssituacao, dsendereco, dsnumero, dscomplemento, "
    "dsbairro, cdcep, nmcidade, flsigla, cdlatitude, cdlongitude, flsincronizado, idusuariolog, "
    "flvisivelapp) SELECT (select nextval('shsincronizacao.sqidobrapublica') as next_id), " +
    kUnit +
    ", $2, $3, trim($4), trim($5), $6, $7, $8, $9, $10, $11, $12, $13, trim($14), $15, "
    "trim($16), trim($17), $18, trim($19), $20, $21, $22, 'S', 1, 'S' WHERE NOT EXISTS (SELECT "
    "1 FROM atualizada)";

std::vector<Expr> params() {
    return {col("cdunidadegestora"),
            col("cdanoobra"),
            col("cdobra"),
            colText("dsobra"),
            colText("dsdetalhe"),
            FormataDataSql(colText("dtinicio")),
            FormataDataSql(colText("dttermino")),
            ValorOuNull(colText("nrdiaexecucao")),
            colText("dstipoexecucao"),
            FormataNumeroSql(colText("vlquantidade")),
            colText("dsunidademedida"),
            FormataNumeroSql(colText("vlobra")),
            colText("dssituacao"),
            colText("dsendereco"),
            colText("dsnumero"),
            colText("dscomplemento"),
            colText("dsbairro"),
            colText("cdcep"),
            colText("nmcidade"),
            colText("flsigla"),
            colText("cdlatitude"),
            colText("cdlongitude")};
}

Variant ipm() {
    Variant v;
    v.empresa = 2;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = query;
    v.statement = kStatement;
    v.params = params();
    v.rowCaption = [](const SourceRow& row) {
        return row["cdanoobra"] + "/" + row["cdobra"] + " - " + row["dsobra"];
    };
    return v;
}

}  // namespace

const Unit& UniObrPublic() {
    static const Unit unit{"UniObrPublic", {ipm()}};
    return unit;
}

}  // namespace orvane::entities
