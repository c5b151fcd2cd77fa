// Funded debt (dívida fundada): the municipality's loans, financings and instalment agreements
// with the act that authorised each and its creditor, then the accounting accounts each debt is
// booked on. Nothing is cleared: rows already present are refused by the client's keys. IPM then
// describes every debt with a "C" account in the year's chart by that account's name.
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "entities/legal/UniCadTexJur.h"
#include "entities/persons/UniCadPessoa.h"
#include "run/entity/ClientCalls.h"
#include "run/entity/FindOrCreate.h"
#include "run/entity/PersonRegistry.h"
#include "run/entity/RowWriter.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// Each source system gets a variant whose query aliases its columns to a shared set of names, so
// one debt insert and one set of account parameters serve both. The debts run first, with lookups
// supplying the ids of the act and the creditor, and the accounts follow as a later stage. No debt
// id is handed from one stage to the next: an account finds its debt again by managing unit, debt
// year and debt number, so the two queries of a source must produce those three alike. The IPM
// variant adds a last stage that works only on rows already in the client's tables.
const char* const kDebtPrefix = "Erro ao sincronizar a Dívida Fundada. ";
const char* const kAccountPrefix = "Erro ao sincronizar as Contas Contábeis de Dívidas Fundadas. ";
const char* const kAccountCaption =
    "Etapa 2 de 2: Sincronizando Dados de Contas Contábeis de Dívidas Fundadas...";

// Bound to $1, so the managing unit's code must stay the first debt parameter. The strings here
// are built in the order they are written, so this one has to stay above kDebtInsert, which copies
// it.
const std::string kUnit = managingUnitId(1);

// The id is the highest one plus one: with 41 as the maximum the new row gets 42, and on an empty
// table max() is NULL, so coalesce gives 1. $1 is consumed inside kUnit, which is why the visible
// placeholders begin at $2 and run to $13 in the order of debtParams.
const std::string kDebtInsert =
    "INSERT INTO shcontabil.tbdividafundada (iddividafundada, idunidadegestora, cdanodivida, "
    "cddivida, idtextojuridico, dsdivida, dtcontratacao, nrcontrato, idpessoa, dstipodivida, "
    "dsorigem, cdnumeroparcela, vlcontratado, flsituacao) VALUES ((select "
    "coalesce(max(iddividafundada)+1,1) from shcontabil.tbdividafundada), " +
    kUnit + ", $2, $3, $4, ucword($5), $6, $7, $8, $9, $10, $11, $12, $13)";

// The debt of the account's managing unit ($2), year ($3) and number ($4).
const std::string kDebtOfAccount =
    "(SELECT iddividafundada FROM shcontabil.tbdividafundada WHERE idunidadegestora = " +
    managingUnitId(2) + " AND cdanodivida = $3 AND cddivida = $4)";

// Takes the six values of accountParams in order: $1 is the year of the chart, while $3, inside
// kDebtOfAccount, is the year of the debt, and the two may differ. $6 is used twice, as the stored
// code and as the key into the chart, where the cast makes the comparison one of texts. Only a
// chart account of exactly year $1 matches; without one the subselect yields NULL for
// idplanocontabil.
const std::string kIpmAccountInsert =
    "INSERT INTO shcontabil.tbdividafundadacontacontabil (iddividafundadacontacontabil, "
    "cdanoexercicio, iddividafundada, fltipoconta, cdcontacontabil, idplanocontabil) VALUES "
    "((select coalesce(max(iddividafundadacontacontabil)+1,1) from "
    "shcontabil.tbdividafundadacontacontabil), $1, " +
    kDebtOfAccount +
    ", $5, $6, (SELECT idplanocontabil FROM shcontabil.tbplanocontabil WHERE cdanoexercicio = "
    "$1 AND cdcontacontabil = CAST($6 AS varchar)))";

// Here the chart account arrives as a value instead of being searched in the insert, because
// publicaAccountLookups may settle on an earlier year's chart. $1 to $6 are the same as in the IPM
// insert; $7 to $9 are the three parameters that publica() appends.
const std::string kPublicaAccountInsert =
    "INSERT INTO shcontabil.tbdividafundadacontacontabil (iddividafundadacontacontabil, "
    "cdanoexercicio, iddividafundada, fltipoconta, cdcontacontabil, idplanocontabil, "
    "idcontacontabilcurta, cdcontacontabilcurta) VALUES ((select "
    "coalesce(max(iddividafundadacontacontabil)+1,1) from "
    "shcontabil.tbdividafundadacontacontabil), $1, " +
    kDebtOfAccount + ", $5, $6, $7, $8, $9)";

// Built from the source row as read, before the parameter conversions, giving for example "12/2020
// - Financiamento R$ 50000".
std::string debtCaption(const SourceRow& row) {
    return row["nrcontrato"] + " - " + row["dsdivida"] + " R$ " + row["vlcontratado"];
}

// The position of each entry is its placeholder number in kDebtInsert, so an entry can only be
// moved or added together with the SQL. Neither debts query selects idtextojuridico or idpessoa;
// they come from the variant's lookups. The spelling dtcontracacao is the alias used in both
// queries, while the target column is dtcontratacao, so correcting it in one place alone would
// break the match. The situation is passed in because only the IPM query returns one.
std::vector<Expr> debtParams(Expr situation) {
    return {ValorOuNull(col("cdunidadegestora")),
            ValorOuNull(col("cdanodivida")),
            TextoOuNull(col("cddivida")),
            col("idtextojuridico"),
            col("dsdivida"),
            FormataDataSql(col("dtcontracacao")),
            col("nrcontrato"),
            col("idpessoa"),
            col("dstipodivida"),
            col("dsorigem"),
            FormataNumeroSql(col("cdnumeroparcela")),
            FormataNumeroSql(col("vlcontratado")),
            std::move(situation)};
}

// The first four entries fill the year of the chart and then the three keys that kDebtOfAccount
// reads as $2, $3 and $4. publica() appends to this list, so a new entry here would shift its $7
// to $9.
std::vector<Expr> accountParams() {
    return {ValorOuNull(col("cdanoexercicio")),
            ValorOuNull(col("cdunidadegestora")),
            ValorOuNull(col("cdanodivida")),
            TextoOuNull(col("cddivida")),
            col("fltipoconta"),
            TextoOuNull(col("cdcontacontabil"))};
}

// The debts' stage: every debt through one insert, after its act and creditor were found.
Variant debts(int empresa, std::string caption, SqlText query, Expr situation) {
    Variant v = UnitParts{.caption = std::move(caption),
                          .errorPrefix = kDebtPrefix,
                          .statement = kDebtInsert,
                          .params = debtParams(std::move(situation)),
                          .rowCaption = debtCaption}
                    .variant(empresa, std::move(query));
    return v;
}

// The accounts' stage runs whatever the debts gave; its rows leave the row caption as it is.
Variant accounts(int empresa, std::string statement, std::vector<Expr> params, SqlText query) {
    Variant v = UnitParts{
        .caption = kAccountCaption,
        .errorPrefix = kAccountPrefix,
        .statement = std::move(statement),
        .params = std::move(params),
        .rowCaption = [](const SourceRow&) {
            return std::string();
        }}.variant(empresa, std::move(query));
    v.runsAfterFailure = true;
    return v;
}

// ---- IPM ----

const char* const kIpmAct =
    "left join   wlg.tbtextojuridico tj on   tj.clicodigo = dv.clicodigo and   tj.txjcodigo = "
    "dv.txjcodigo ";

// The condition on tj.txjnumero drops debts without a numbered act, even though the act is left
// joined. It also means the fallback texts have a number to work with: a debt with no description
// or contract number, under act 1234 of 2015 in category "Lei", becomes "Lei nº 1234/2015" with
// contract "1234/2015". Only debts with divstatus 1 are read, and ipmAccountsQuery repeats both
// conditions so that it doesn't bring accounts of debts left out here.
std::string ipmDebtsQuery(const RunSettings&) {
    return "select   dv.clicodigo as cdunidadegestora,   dv.loaano as cdanodivida,   dv.divnro as "
           "cddivida,   ct.tctdescricao as nmcategoriatextojuridico,   tj.txjnumero as "
           "nrtextojuridico,   tj.txjano as cdanotextojuridico,   case     when dv.divdescricao "
           "is null then ct.tctdescricao||' nº '||tj.txjnumero||'/'||tj.txjano     else "
           "dv.divdescricao   end as dsdivida,   dv.divdata as dtcontracacao,   case     when "
           "dv.divnrocontrato is null then tj.txjnumero||'/'||tj.txjano     else "
           "dv.divnrocontrato   end as nrcontrato,   un.unicpfcnpj as cdcpfcnpj,   case     when "
           "un.unitipopessoa = 1 then 'F'     else 'J'   end as fltipo,   mt.movdata as "
           "dttextojuridico,   dv.divqtdparcela as cdnumeroparcela,   dv.divvlrcontratado as "
           "vlcontratado,   case     when dv.divstatus = 0 then 'I'     else 'A'   end as "
           "flsituacao,   case     when dv.divtipodivida = 1 then 'Aquisição Fin. de Bens e "
           "Arrend. Mercantil Fin..'     when dv.divtipodivida = 2 then 'Antecipação da Receita "
           "Orçamentária'     when dv.divtipodivida = 4 then 'Melhoria da Administração de "
           "Receitas'     when dv.divtipodivida = 5 then 'Outras Operações de Crédito'     when "
           "dv.divtipodivida = 6 then 'INSS'     when dv.divtipodivida = 7 then 'FGTS'     when "
           "dv.divtipodivida = 8 then 'PASEP'     when dv.divtipodivida = 9 then 'Outros "
           "Parcelamentos'     when dv.divtipodivida = 10 then 'Financiamento para Aquisição de "
           "Ativos'     when dv.divtipodivida = 11 then 'Outros Financiamentos'     when "
           "dv.divtipodivida = 12 then 'Operações de Crédito Sujeitas ao Limite'     else "
           "'Outras Dívidas'   end as dstipodivida,   case     when dv.divorigem = 1 then "
           "'Interna'     when dv.divorigem = 2 then 'Externa'     else 'Outra'   end as dsorigem "
           "from   wpm.tbdivida dv " +
           std::string(kIpmAct) +
           "left join   wlg.tbcategoriatexto ct on   ct.tctcodigo = tj.tctcodigo AND   "
           "ct.tcttipo = tj.tcttipo left join   wlg.tbmovimentotexto mt on   mt.txjcodigo = "
           "tj.txjcodigo and   mt.movtipo = 2 left join   wun.tbunico un on   un.unicodigo = "
           "dv.unicodigo where   tj.txjnumero is not null and   dv.divstatus = 1 order by   "
           "1,2,3";
}

// The plan code read as a whole number, as the source's own reports take it.
std::string ipmAccountsQuery(const RunSettings& s) {
    // loaanopln, the year of the chart, is what the run's year filters; loaanodiv is the debt's
    // own year and may be older. A debt of 2015 booked in the 2024 chart is therefore read in a
    // 2024 run with cdanoexercicio 2024 and cdanodivida 2015. Since dcotipo is limited to 2 and 3,
    // "L" here stands for 3 alone.
    return "select   dc.loaanopln as cdanoexercicio,   dc.clicodigo as cdunidadegestora,   "
           "dc.loaanodiv as cdanodivida,   dc.divnro as cddivida,   case     when dc.dcotipo = "
           "2 then 'C'     else 'L'   end as fltipoconta,   cast(dc.plncodigo as bigint) as "
           "cdcontacontabil from   wpm.tbdividacontas dc inner join   wpm.tbdivida dv on   "
           "dv.clicodigo = dc.clicodigo and   dv.divnro = dc.divnro and   dv.divstatus = 1 " +
           std::string(kIpmAct) +
           "where   tj.txjnumero is not null and   dc.dcotipo in (2,3) and   dc.loaanopln = " +
           s.ano + " order by   1,2,3,4 asc";
}

// Every debt with a "C" account in the year's chart takes that account's name as its
// description, on every run. Both values are bound (names carry apostrophes) and a refused
// update is logged as a debt's failure.
Variant ipmDescriptions() {
    // Filled in by hand rather than through UnitParts because its rows come from the client's
    // database, not from a source query. It has to follow the accounts' stage, whose inserted rows
    // it reads.
    Variant v;
    v.empresa = 2;
    v.caption = kAccountCaption;  // the accounts' caption stays
    v.errorPrefix = kDebtPrefix;
    v.statement = "UPDATE shcontabil.tbdividafundada SET dsdivida = $1 WHERE iddividafundada = $2";
    v.params = {col("nmcontacontabil"), col("iddividafundada")};
    v.rowCaption = [](const SourceRow&) { return std::string(); };
    v.runsAfterFailure = true;
    // Replaces the usual reading of the source. The inner join leaves out accounts whose
    // idplanocontabil is NULL or belongs to another year's chart, so those debts keep the
    // description they have. The rows are then written through the same writer as other stages,
    // with params picking the name as $1 and the debt's id as $2.
    v.load = [](RunContext& ctx, const RowWriter& writer) {
        const db::ResultSet rows = clientLookup(
            ctx,
            "SELECT   dc.iddividafundada,   pc.nmcontacontabil  FROM   "
            "shcontabil.tbdividafundadacontacontabil dc INNER JOIN   shcontabil.tbplanocontabil "
            "pc ON   pc.idplanocontabil = dc.idplanocontabil AND   pc.cdanoexercicio = " +
                ctx.settings.ano + " " + "WHERE " + "  dc.fltipoconta = 'C' ",
            {});
        // The lookup is made directly here, so the rows it returns are added to the read count by
        // hand.
        ctx.stats.read += static_cast<long long>(rows.rowCount());
        return writeRows(rows, writer, ctx, ctx.stats);
    };
    return v;
}

Variant ipm() {
    Variant v = debts(2, "Etapa 1 de 3: Sincronizando Dados Cadastrais de Dívidas Fundadas...",
                      ipmDebtsQuery, col("flsituacao"));
    // The names passed are aliases of ipmDebtsQuery and must change with it. The lookups belong to
    // the debts alone; the accounts' stage needs neither act nor creditor.
    v.lookups = {legal::CadastraTextoJuridicoIpm("cdunidadegestora", "nmcategoriatextojuridico",
                                                 "cdanotextojuridico", "nrtextojuridico"),
                 personLookup(CadastraPessoaIpm("cdcpfcnpj"))};
    // The order matters: descriptions are taken from the account rows, so running them first would
    // miss the accounts inserted in this run.
    v.stages = {accounts(2, kIpmAccountInsert, accountParams(), ipmAccountsQuery),
                ipmDescriptions()};
    return v;
}

// ---- e-Pública ----

std::string publicaDebtsQuery(const RunSettings&) {
    // The debt's year is not a stored column but the year of dt_divida, so a debt dated 10 May
    // 2019 gets cdanodivida 2019. publicaAccountsQuery derives it in the same way, and a change to
    // only one of them would leave accounts without their debt. A missing number of instalments or
    // amount is read as 0. No situation is selected; publica() supplies the constant "A".
    return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   extract(YEAR FROM dt_divida) "
           "AS cdanodivida,   cd_divida AS cddivida,   dv.fundamento_id_fundamento AS "
           "idfundamentolegal,   dv.ds_divida AS dsdivida,   dv.dt_divida AS dtcontracacao,   "
           "dv.ds_numero_divida AS nrcontrato,   dv.fornecedor_id_fornecedor as idfornecedor,   "
           "tr.ds_tipo_registro AS dstipodivida,   'Interna' AS dsorigem,   "
           "coalesce(dv.nr_quantidade_parcela,0) AS cdnumeroparcela,   "
           "coalesce(dv.vl_moeda_contratada,0) AS vlcontratado FROM   divida dv LEFT JOIN   "
           "unidade_gestora ug ON   ug.id_unidade_gestora = dv.unidade_gestora_id LEFT JOIN   "
           "tipo_registro tr ON   tr.id_tipo_registro = dv.tipo_id_tipo_registro WHERE   "
           "dv.DTYPE = 'DividaFundadaEntity' ";
}

std::string publicaAccountsQuery(const RunSettings& s) {
    // The year is the run's own, written as a constant into each row, so the source rows are not
    // filtered by year. Four zeros are appended to the plan code, 1234 becoming "12340000", just
    // as the e-Pública chart import stores it; the chart lookup depends on both doing the same.
    // Types 1 and 2 become "C", and anything else, NULL included, becomes "L". The managing unit
    // is the one of the booked account, which the short-account lookup also searches by.
    return "SELECT " + s.ano + " AS cdanoexercicio, " +
           "  ug.cd_unidade_gestora AS cdunidadegestora, " +
           "  extract(YEAR FROM dt_divida) AS cdanodivida, " + "  dv.cd_divida AS cddivida, " +
           "  CASE WHEN dc.tp_divida_conta_contabil IN (1,2) THEN 'C' ELSE 'L' END AS "
           "fltipoconta, " +
           "  CONCAT(cp.cd_conta_plano,'0000') AS cdcontacontabil, " +
           "  cc.cd_conta_contabil AS cdcontacontabilcurta " +
           "FROM   divida_conta_contabil dc LEFT JOIN   divida dv ON   dv.id_divida = "
           "dc.divida_id_divida LEFT JOIN   conta_contabil cc ON   cc.id_conta_contabil = "
           "dc.conta_id_conta_contabil LEFT JOIN   unidade_gestora ug ON   "
           "ug.id_unidade_gestora = cc.entidade_id_entidade LEFT JOIN   conta_plano cp ON   "
           "cp.id_conta_plano = cc.plano_id_conta_plano WHERE   dv.DTYPE = "
           "'DividaFundadaEntity' ";
}

// The account of the latest chart up to the year, and the managing unit's short account of the
// latest year up to it; null when there is none. Each code is asked once within the item.
std::vector<RowLookup> publicaAccountLookups() {
    // With charts of 2021 and 2023 holding the code, a run for 2024 takes the 2023 account and a
    // run for 2022 the 2021 one. The result is published under the name in column, which publica()
    // reads back as a parameter.
    FindOrCreate chart;
    chart.column = "idplanocontabil";
    chart.lookupSql =
        "SELECT idplanocontabil FROM shcontabil.tbplanocontabil WHERE cdcontacontabil = $1 AND "
        "cdanoexercicio <= $2 ORDER BY cdanoexercicio DESC LIMIT 1";
    chart.key = {col("cdcontacontabil"), ValorOuNull(col("cdanoexercicio"))};

    FindOrCreate shortAccount;
    shortAccount.column = "idcontacontabilcurta";
    shortAccount.lookupSql =
        "SELECT idcontacontabilcurta FROM shcontabil.tbcontacontabilcurta WHERE cdanoexercicio "
        "<= $1 AND idunidadegestora = (SELECT idunidadegestora FROM shcontabil.tbunidadegestora "
        "WHERE cdunidadegestora = $2) AND cdcontacontabilcurta = $3 ORDER BY cdanoexercicio "
        "DESC LIMIT 1";
    // The order follows this statement's own placeholders: the year is $1 here but $2 in the chart
    // lookup, so the two keys can't be swapped or shared.
    shortAccount.key = {ValorOuNull(col("cdanoexercicio")), ValorOuNull(col("cdunidadegestora")),
                        col("cdcontacontabilcurta")};
    return {findOrCreate(std::move(chart)), findOrCreate(std::move(shortAccount))};
}

// The debts' situation is the fixed text "A", as the source query returns none.
Variant publica() {
    Variant v = debts(6, "Etapa 1 de 2: Sincronizando Dados Cadastrais de Dívidas Fundadas...",
                      publicaDebtsQuery, text("A"));
    v.lookups = {legal::CadastraTextoJuridicoPublica("idfundamentolegal"),
                 personLookup(CadastraPessoaPublica("idfornecedor"))};
    // These three must be appended in this order to land on $7, $8 and $9 of
    // kPublicaAccountInsert. The first two are results of the stage's lookups; the third is the
    // source's own short code, so it is stored even when no short account was found.
    std::vector<Expr> params = accountParams();
    params.push_back(col("idplanocontabil"));
    params.push_back(col("idcontacontabilcurta"));
    params.push_back(col("cdcontacontabilcurta"));
    Variant stage = accounts(6, kPublicaAccountInsert, std::move(params), publicaAccountsQuery);
    // Set on the stage and not on the debts' variant, because the keys are columns that only
    // publicaAccountsQuery returns.
    stage.lookups = publicaAccountLookups();
    v.stages = {std::move(stage)};
    return v;
}

}  // namespace

// The unit is built on the first call and then shared, so the reference stays valid for the rest
// of the program. Building it copies this file's SQL strings, so it must not be called from
// another file's static initialisation, when they may not exist yet.
const Unit& UniMovDivFun() {
    static const Unit unit{"UniMovDivFun", {ipm(), publica()}};
    return unit;
}

}  // namespace orvane::entities
