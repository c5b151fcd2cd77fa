// Bids (licitações) of the synchronization year: each with its situation, object type and
// judging criterion, whose code tables are filled on first use of a code, then looked up by
// managing unit, year and number and updated in place, or inserted.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/procurement/ProcurementKeys.h"
#include "run/entity/FindOrCreate.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// A code table of the bids: found by its code (a missing code finds the one row without a
// code, so it is registered once), registered under an id drawn first with the name through
// UCWORD.
RowLookup codeTable(const std::string& table, const std::string& idColumn,
                    const std::string& codeColumn, const std::string& nameColumn,
                    const std::string& sourceName, const std::string& prefix) {
    // The code column's name serves twice, as the column of the table and as the alias in the
    // source row, so bidsQuery must use the same name. The name has its own parameter because the
    // two can differ: the situation is read from dssituacao and stored in nmsituacaolicitacao.
    FindOrCreate f;
    f.column = idColumn;
    // With a plain = a null code would match nothing, not even the row stored with a null code,
    // and each bid without a code would register another one. Table and column names are joined
    // into the text because a placeholder can stand only for a value.
    f.lookupSql = "SELECT " + idColumn + " FROM shsincronizacao." + table + " WHERE " + codeColumn +
                  " IS NOT DISTINCT FROM $1";
    // The key and the inserted value turn the code into a parameter in the same way. If only one
    // of them made a blank code null, the row just registered would not be found by the next bid.
    f.key = {ValorOuNull(colText(codeColumn))};
    // The table's sequence: sqid and the table's name after "tb".
    f.nextIdSql = "select nextval('shsincronizacao.sqid" + table.substr(2) + "') as next_id";
    // The drawn id takes $1, so the entries of values start at $2: first the code, then the name.
    // Changing the order of either list means changing the other.
    f.insertSql = "INSERT INTO shsincronizacao." + table + " (" + idColumn + ", " + codeColumn +
                  ", " + nameColumn +
                  ", flsincronizado, idusuariolog) VALUES ($1, $2, UCWORD($3), 'S', 1)";
    f.values = {ValorOuNull(colText(codeColumn)), colText(sourceName)};
    f.prefix = prefix;
    return findOrCreate(std::move(f));
}

// The fixed $4 ties this text to the fourth entry of the statement's parameters. A modality code
// that is not registered gives null, so the modalities should be in the client database before the
// bids are written. It must also stay above kUpdateOrInsert, which copies it while the file's
// constants are initialised from top to bottom.
const std::string kModality =
    "(SELECT idmodalidadelicitacao FROM shsincronizacao.tbmodalidadelicitacao WHERE "
    "cdmodalidadelicitacao = $4)";

// The bid found by its key is updated (date, modality, purpose, situation, value) or, when
// there is none, inserted, in one statement. A bid whose managing unit is not registered has
// no key to be found by: it is inserted again and refused by the client database as present.
const std::string kUpdateOrInsert =
    "WITH atualizado AS (UPDATE shsincronizacao.tblicitacao SET dtlicitacao = $7, "
    "idmodalidadelicitacao = " +
    kModality +
    ", dsfinalidade = $8, idsituacaolicitacao = $9, vllicitacao = $10 WHERE idlicitacao = " +
    bidByKey(1) +
    " RETURNING 1) INSERT INTO shsincronizacao.tblicitacao (idlicitacao, idunidadegestora, "
    "cdanoexercicio, nrlicitacao, idmodalidadelicitacao, fltipopregao, idtipoobjeto, "
    "idtipojulgamento, dtlicitacao, dsfinalidade, idsituacaolicitacao, vllicitacao, "
    "flsincronizado, idusuariolog) SELECT (SELECT nextval('shsincronizacao.sqidlicitacao') as "
    "next_id), " +
    managingUnitId(1) + ", $2, $3, " + kModality +
    ", $5, $6, $11, $7, $8, $9, $10, 'S', 1 WHERE NOT EXISTS (SELECT 1 FROM atualizado)";

// The aliases are what the parameters and the code tables read, so renaming one here means
// renaming it there. The year comes from the run's settings and is joined into the text. The inner
// joins leave out a bid that has no tbminuta or tbprocesso row.
std::string bidsQuery(const RunSettings& s) {
    // Code tables go by code, so two codes may share a name: 6 and 1001 are both 'Aquisição de
    // Bens' but become two rows. An object type outside the list keeps its code with a null name.
    // A missing judging criterion becomes code 1, while an unlisted one, say 9, keeps its code and
    // is named 'Menor Preço'. The value is the sum over the items, 0 when there are none.
    return "select    lic.clicodigo as cdunidadegestora,   lic.licano as cdanoexercicio,   "
           "lic.licnro as nrlicitacao,   lic.licdata as dtlicitacao,   lic.modcodigo as "
           "cdmodalidadelicitacao,   case     when min.mintipopregao = 1 then 'P'     when "
           "min.mintipopregao = 2 then 'E'     else null   end as fltipopregao,   "
           "pro.pcsfinalidade as dsfinalidade,   lic.licsituacao as cdsituacaolicitacao,   "
           "min.mintipoobjeto as cdtipoobjeto,   case min.mintipoobjeto     when 1 then "
           "'Compras e Serviços'     when 2 then 'Obras e Serviços de Engenharia'     when 3 "
           "then 'Concessões e Permissões de Serviços Públicos'     when 4 then 'Alienação de "
           "Bens'     when 5 then 'Concessão e Permissão de Uso de Bem Público'     when 6 then "
           "'Aquisição de Bens'     when 7 then 'Contratação de Serviços'     when 8 then "
           "'Compras'     when 9 then 'Outros Serviços'     when 10 then 'Equipamentos e "
           "Material Permanente'     when 11 then 'Material de Expediente'     when 12 then "
           "'Gêneros Alimentícios'     when 13 then 'Combustíveis e Lubrificantes'     when 14 "
           "then 'Material Hospitalar, Ambulatorial ou Odontológico'     when 15 then "
           "'Medicamentos'     when 16 then 'Passagens Aéreas e Outras Despesas de Locomoção'    "
           " when 17 then 'Serviços de Consultoria'     when 18 then 'Locação de Imóveis'     "
           "when 19 then 'Locação de Mão de Obra'     when 20 then 'Operações de Crédito (exceto "
           "ARO)'     when 21 then 'Permissão'     when 22 then 'Outros Materiais de Consumo'   "
           "  when 23 then 'Serviços de TI'     when 24 then 'Coleta de Lixo'     when 25 then "
           "'Implantação de Aterro Sanitário'     when 26 then 'Compras de TI'     when 27 then "
           "'Limpeza Urbana/Varrição'     when 28 then 'Material Escolar'     when 29 then "
           "'Transporte Escolar'     when 30 then 'Uniforme Escolar'     when 31 then "
           "'Publicidade/Propaganda'     when 32 then 'Concessão de Serviço Público'     when 33 "
           "then 'Locações'     when 34 then 'Compras para obras e/ou serviços de engenharia'    "
           " when 1001 then 'Aquisição de Bens'     when 1002 then 'Contratação de Serviços'     "
           "when 1003 then 'Obras e Serviços de Engenharia'     when 1004 then 'Alienação de "
           "Bens'     when 1005 then 'Concessões e Permissões de Serviços Públicos'     when 1006 "
           "then 'Concessão e Permissão de Uso de Bem Público'     when 1062 then 'Contratação "
           "de Tecnologia da Informação e de Comunicação'     when 1063 then 'Locação'     when "
           "1064 then 'Trabalho Técnico Científico e Artístico'     when 1065 then 'Concessão de "
           "Direito Real de Uso de Bem Público'     else null   end as nmtipoobjeto,   "
           "COALESCE(min.mintipojulgamento,1) as cdtipojulgamento,   case "
           "COALESCE(min.mintipojulgamento,1)     when 1 then 'Menor Preço'     when 2 then "
           "'Preço e Técnica'     when 3 then 'Melhor Técnica'     when 4 then 'Maior Lance ou "
           "Oferta'     when 5 then 'Maior Porcentagem de Desconto na Proposta'     when 6 then "
           "'Maior Porcentagem de Desconto no Último Lance'     when 7 then 'Melhor Conteúdo "
           "Artístico'     when 8 then 'Menor Taxa'     else 'Menor Preço'   end as "
           "nmtipojulgamento,   case lic.licsituacao     when 1 then 'Aberta'     when 2 then "
           "'Anulada Parcial'     when 3 then 'Anulada Total'     when 4 then 'Homologada'     "
           "when 5 then 'Revogada Parcial'     when 6 then 'Revogada Total'     when 7 then "
           "'Comprada'     when 8 then 'Deserta'     when 9 then 'Aguardando Julgamento'     "
           "when 10 then 'Fracassada'     when 11 then 'Descartada'     when 12 then 'Suspensa'  "
           "   else null   end as dssituacao,   (     select         "
           "coalesce(sum(cmicotacaomaxima),0)     from         wco.vw_item_minuta itm       "
           "where         itm.clicodigo = min.clicodigo and        itm.minano = min.minano and  "
           "      itm.minnro = min.minnro   ) as vllicitacao from    wco.tblicitacao lic inner "
           "join   wco.tbminuta min on   min.clicodigo = lic.clicodigo and   min.minano = "
           "lic.minano and   min.minnro = lic.minnro inner join   wco.tbprocesso pro on   "
           "pro.clicodigo = min.clicodigo and   pro.pcsano = min.pcsano and   pro.pcsnro = "
           "min.pcsnro where   lic.licano = " +
           s.ano + " order by   1, 2, 3 ";
}

// The parameters are bound by position, $1 to $11, and most are used in both branches of the
// statement. $5, $6 and $11 (auction type, object type and judging criterion) occur only in the
// INSERT, so a bid already registered keeps those it has. When the UPDATE finds the bid it returns
// one row, NOT EXISTS is then false and nothing is inserted. A new parameter belongs at the end,
// or the numbers in the statement shift.
Variant ipm() {
    // The bid's date goes through the date rule in both branches: a blank date is null.
    const UnitParts parts{
        .caption = "Sincronizando Licitações...",
        .errorPrefix = "Erro ao sincronizar as Licitações. ",
        .statement = kUpdateOrInsert,
        .params = {ValorOuNull(colText("cdunidadegestora")), ValorOuNull(colText("cdanoexercicio")),
                   ValorOuNull(colText("nrlicitacao")),
                   ValorOuNull(colText("cdmodalidadelicitacao")), colText("fltipopregao"),
                   col("idtipoobjeto"), FormataDataSql(colText("dtlicitacao")),
                   upper(trim(colText("dsfinalidade"))), col("idsituacaolicitacao"),
                   FormataNumeroSql(colText("vllicitacao")), col("idtipojulgamento")},
        .rowCaption = [](const SourceRow& row) { return row["nrlicitacao"]; }};
    // The function itself is passed, not a fixed text, because the query depends on the year in
    // the run's settings.
    Variant v = parts.variant(2, bidsQuery);
    // These supply idsituacaolicitacao, idtipoobjeto and idtipojulgamento, which the parameters
    // above read with col although the source query does not select them. Each must therefore be
    // resolved before the bid's statement is bound. None uses another's result, so their order
    // among themselves is free.
    v.lookups = {
        codeTable("tbsituacaolicitacao", "idsituacaolicitacao", "cdsituacaolicitacao",
                  "nmsituacaolicitacao", "dssituacao",
                  "Erro ao sincronizar a Situação de Licitação. "),
        codeTable("tbtipoobjeto", "idtipoobjeto", "cdtipoobjeto", "nmtipoobjeto", "nmtipoobjeto",
                  "Erro ao sincronizar o Tipo de Objeto. "),
        codeTable("tbtipojulgamento", "idtipojulgamento", "cdtipojulgamento", "nmtipojulgamento",
                  "nmtipojulgamento", "Erro ao sincronizar o Tipo de Julgamento. ")};
    return v;
}

}  // namespace

// The unit is built on the first call and kept until the program ends, so callers may hold the
// reference. Building it then, and not at start-up, also lets it copy kUpdateOrInsert after that
// text has been initialised, provided no other file's start-up code calls this.
const Unit& UniLicitacao() {
    static const Unit unit{"UniLicitacao", {ipm()}};
    return unit;
}

}  // namespace orvane::entities
