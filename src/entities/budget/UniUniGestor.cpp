// Managing units (unidades gestoras): the prefecture, the chamber, funds and other entities
// that keep their own books. First item of every run; later items refer to them by code.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Unidades Gestoras...";
const char* const kPrefix = "Erro ao sincronizar as Unidades Gestoras. ";

const char* const kInsert =
    "INSERT INTO shcontabil.tbunidadegestora (idunidadegestora, cdunidadegestora, "
    "nmunidadegestora, fltipounidadegestora, idusuariolog) VALUES ("
    "(select coalesce(max(idunidadegestora)+1,1) from shcontabil.tbunidadegestora), "
    "$1, $2, $3, 1)";

// Code as read, name upper-cased, type letter ('' when the source maps to none).
std::vector<Expr> rowParams() {
    return {colText("cdunidadegestora"), upper(colText("nmunidadegestora")),
            colText("fltipounidadegestora")};
}

Variant variant(int empresa, SqlText query) {
    static const UnitParts parts{.caption = kCaption,
                                 .errorPrefix = kPrefix,
                                 .statement = kInsert,
                                 .params = rowParams(),
                                 .codeColumn = "cdunidadegestora",
                                 .nameColumn = "nmunidadegestora"};
    return parts.variant(empresa, std::move(query));
}

Variant ipm() {
    Variant v = variant(2, [](const RunSettings&) {
        return "select   clicodigo as cdunidadegestora,   uninomerazao as nmunidadegestora,   "
               "case clitipoentidade     when 1 then 'P'     when 2 then 'C'     when 3 then "
               "'F'     when 4 then 'V'   end as fltipounidadegestora from   wun.tbcliente cl "
               "left join   wun.tbunico un on   un.unicodigo = cl.unicodigo where   1 = 1 ";
    });
    v.preFilter = PreFilter{[](const RunSettings&) {
                                return "SELECT cdunidadegestora FROM shcontabil.tbunidadegestora";
                            },
                            "clicodigo"};
    return v;
}

Variant betha() {
    // Read through the ODBC connection (ALIAS_SAPO); the frame picks AQryOrigem01 for it.
    return variant(3, [](const RunSettings&) {
        return "select    i_entidades as cdunidadegestora,    apelido as nmunidadegestora,    "
               "CASE      WHEN i_tipos_adm = 1 AND i_entidades = i_entidades_princ THEN "
               "'P'      WHEN i_tipos_adm = 1 AND i_entidades <> i_entidades_princ THEN "
               "'F'      WHEN i_tipos_adm = 2 THEN 'C'      ELSE 'F'    END AS "
               "fltipounidadegestora  from    bethadba.entidades  order by    apelido ASC ";
    });
}

Variant pronim() {
    Variant v = variant(4, [](const RunSettings&) {
        // Units without an audit-court registration number are left out.
        return "select   ug.cdUnidadeGestora as cdunidadegestora,   ug.dsUnidadeGestora as "
               "nmunidadegestora,   case     when ug.idTipoInstituicao = 1 then 'P'   when "
               "ug.idTipoInstituicao = 2 then 'C'   when ug.idTipoInstituicao = 3 and "
               "idFormaContabilizacao = 3 then 'V'   else 'F'   end as fltipounidadegestora "
               "from   dbo.UnidadeGestora ug where   cast(ug.TC_NrRegistro as varchar) <> '0' "
               "order by   1 ";
    });
    // An earlier Pronim item may have left the connection on another database of the server.
    v.switchDatabase = "";
    return v;
}

Variant elotech() {
    // The same text for every source kind, Oracle included.
    return variant(5, [](const RunSettings&) {
        return "select   en.entidade as cdunidadegestora,   en.nome as nmunidadegestora,   "
               "case     when tipoentidade = 'R' then 'V'     when tipoentidade = 'L' then "
               "'C'     when tipoentidade = 'A' then 'F'     when tipoentidade = 'E' and "
               "entidadeorcamento = 1 then 'P'     else 'F'   end as fltipounidadegestora "
               "from   siscop.entidade en order by   1 ";
    });
}

Variant publica() {
    return variant(6, [](const RunSettings&) {
        return "select    ug.cd_unidade_gestora as cdunidadegestora,    ug.ds_unidade_gestora "
               "as nmunidadegestora,    case ug.tp_tipo_unidade_gestora      when 1 then "
               "'C'      when 5 then 'P'      else 'F'    end as fltipounidadegestora from   "
               "unidade_gestora ug order by   1 asc ";
    });
}

Variant equiplano() {
    return variant(8, [](const RunSettings&) {
        return "SELECT   CODENTIDADE AS cdunidadegestora,   NOME AS nmunidadegestora,   "
               "CASE     WHEN TIPOENTIDADE = 1 THEN 'P'     WHEN TIPOENTIDADE = 2 THEN 'C'     "
               "ELSE 'F'   END AS fltipounidadegestora FROM   ENTIDADE ";
    });
}

}  // namespace

const Unit& UniUniGestor() {
    static const Unit unit{"UniUniGestor",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
