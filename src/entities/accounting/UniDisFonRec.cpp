// Availability by resource source (disponibilidade por fonte de recurso): the opening balance
// (period 0) and the net movement of each month of the cash accounts (type C) and, for IPM and
// Betha Sapo, of other financial assets (type H), per managing unit and resource link. Elotech
// and Equiplano also register their bank accounts and copy the bank balances per link. The
// periods from the start month on are replaced (start month 1: the whole year).
#include "entities/UnitBuilder.h"
#include "entities/Units.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/RowSums.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

const char* const kCaption = "Sincronizando Saldo das Disponibilidades por Fonte...";
const char* const kPrefix = "Erro ao sincronizar o Saldo das Disponibilidades por Fonte. ";
const char* const kBankAccountsPrefix = "Erro ao Sincronizar as Contas Bancárias. ";
const char* const kBankBalancesPrefix = "Erro ao Sincronizar os Saldos das Contas Bancárias. ";

const char* const kUnitByCode =
    "(select idunidadegestora from shcontabil.tbunidadegestora where cdunidadegestora = ";

// Unit and link found inside the insert; one not registered gives a NULL reference. The new
// id ($7) drawn by the frame after the clearing.
const char* const kInsert =
    "INSERT INTO shcontabil.tbsaldofinanceirovinculorecurso (idsaldofinanceirovinculorecurso, "
    "idunidadegestora, idvinculorecurso, cdanoexercicio, cdmesreferencia, fltipo, vlsaldo) "
    "VALUES ($7, (select idunidadegestora from "
    "shcontabil.tbunidadegestora where cdunidadegestora = $1), (select idvinculorecurso from "
    "shcontabil.tbvinculorecurso where cdanoexercicio = $2 and cdvinculorecurso = $3), $2, $4, "
    "$5, $6)";

const char* const kBankAccountInsert =
    "INSERT INTO shcontabil.tbcontabancaria (idcontabancaria, cdanoexercicio, idunidadegestora, "
    "cdbanco, cdagencia, cdconta, nmconta, cdinternosistema) VALUES ((select "
    "coalesce(max(idcontabancaria)+1,1) from shcontabil.tbcontabancaria), $1, (select "
    "idunidadegestora from shcontabil.tbunidadegestora where cdunidadegestora = $2), $3, $4, $5, "
    "$6, $7)";

// The bank balance's account: Elotech by bank, branch, account and its own key, Equiplano by
// its key alone; $1 year, $2 unit code, then the account's columns, the link, the amount and
// the new id drawn by the frame after the clearing.
const DrawnIds kBankBalanceIds{"shcontabil.tbsaldocontabancaria", "idsaldocontabancaria"};
std::string bankBalanceInsert(const std::string& accountCondition, int linkParam) {
    const std::string link = "$" + std::to_string(linkParam);
    return "INSERT INTO shcontabil.tbsaldocontabancaria (idsaldocontabancaria, cdanoexercicio, "
           "cdmesreferencia, idcontabancaria, idvinculorecurso, vlsaldo) VALUES ($" +
           std::to_string(linkParam + 2) +
           ", $1, "
           "$3, (select idcontabancaria from shcontabil.tbcontabancaria where cdanoexercicio = $1 "
           "and idunidadegestora = " +
           std::string(kUnitByCode) + "$2) and " + accountCondition +
           "), (select idvinculorecurso from shcontabil.tbvinculorecurso where cdanoexercicio = "
           "$1 and cdvinculorecurso = " +
           link + "), $" + std::to_string(linkParam + 1) + ")";
}

// Start month 1: the whole year with the opening; otherwise the periods from the start month.
SqlText clearingOf(const std::string& table) {
    return [table](const RunSettings& s) {
        return "DELETE FROM   shcontabil." + table + " WHERE   cdanoexercicio = " + s.ano +
               " AND   CASE     WHEN " + s.mes + " = 1 THEN cdmesreferencia >= 0     ELSE " +
               "cdmesreferencia >= " + s.mes + "   END";
    };
}

Clearing availabilityClearing() {
    return Clearing{"Erro ao limpar os Saldo das Disponibilidades por Fonte. ",
                    {clearingOf("tbsaldofinanceirovinculorecurso")}};
}

Clearing bankBalanceClearing() {
    return Clearing{"Erro ao Limpar os dados dos Saldos das Contas Bancárias. ",
                    {clearingOf("tbsaldocontabancaria")}};
}

bool firstMonth(const RunSettings& s) {
    return std::stoi(s.mes) == 1;
}

// Rows of one period and key summed (one per entry date, or per kind of opening entry), and
// periods the clearing kept dropped: under the client's key only the first of them would go in.
db::ResultSet summedFromStartMonth(const db::ResultSet& rows, RunContext& ctx) {
    return sumPerKey(rows, {"vlsaldo"}, "cdmesreferencia", firstClearedPeriod(ctx.settings));
}

// The columns of `rows` named, one row per distinct combination, in the order first met.
db::ResultSet distinct(const db::ResultSet& rows, const std::vector<std::string>& columns) {
    db::ResultSet out;
    out.columns = columns;
    std::vector<std::size_t> at;
    for (const std::string& c : columns)
        at.push_back(static_cast<std::size_t>(rows.columnIndex(c)));
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        std::vector<std::string> values;
        std::vector<bool> nulls;
        for (std::size_t c : at) {
            values.emplace_back(rows.value(r, c));
            nulls.push_back(rows.isNull(r, c));
        }
        out.addRow(values, nulls);
    }
    out.finish();
    return sumPerKey(out, {});
}

// The availability rows: unit, link, period, type (a column, or Equiplano's constant) and amount.
Variant variant(int empresa, SqlText query, Expr type = colText("fltipo")) {
    Variant v;
    v.empresa = empresa;
    v.caption = kCaption;
    v.errorPrefix = kPrefix;
    v.query = std::move(query);
    v.clearing = availabilityClearing();
    v.statement = kInsert;
    v.drawnIds =
        DrawnIds{"shcontabil.tbsaldofinanceirovinculorecurso", "idsaldofinanceirovinculorecurso"};
    v.params = {ValorOuNull(colText("cdunidadegestora")),
                anoSincronizacao(),
                ValorOuNull(colText("cdvinculorecurso")),
                colText("cdmesreferencia"),
                std::move(type),
                FormataNumeroSql(colText("vlsaldo"))};
    v.rowCaption = [](const SourceRow& row) {
        return row["cdvinculorecurso"] + " - " + row["cdmesreferencia"] + " R$ " + row["vlsaldo"];
    };
    return v;
}

// IPM: entry type 98 is the opening; cash accounts 111/114 are type C, the financial assets
// 1138108/1138109/1134/1212 whose plan entry has the financial-surplus indicator 1 type H.
// Each client keeps its own plan, so the entry is the one of the entry's client, year and
// account; it is asked for as a condition, never joined, so that no amount is counted once per
// plan entry, and the cash parts do not ask for it at all.
Variant ipm() {
    return variant(2, [](const RunSettings& s) {
        const std::string& a = s.ano;
        const std::string cash =
            "(cast(la.plncodigo as varchar) like '111%' or cast(la.plncodigo as varchar) like "
            "'114%')";
        const std::string assets =
            "(cast(la.plncodigo as varchar) like '1138108%' or cast(la.plncodigo as varchar) "
            "like '1138109%' or cast(la.plncodigo as varchar) like '1134%' or cast(la.plncodigo "
            "as varchar) like '1212%') and   exists (select   1 from   wpl.tbplano pl where   "
            "pl.clicodigo = la.clicodigo and   pl.loaano = la.loaano and   pl.plncodigo = "
            "la.plncodigo and   pl.plnindsupfin = 1)";
        auto part = [&](const std::string& period, const std::string& type,
                        const std::string& accounts, const std::string& entries) {
            return "select   la.clicodigo as cdunidadegestora,   la.vincodigo as "
                   "cdvinculorecurso,   la.loaano as cdanoexercicio,   " +
                   period + " as cdmesreferencia,   '" + type +
                   "' as fltipo,   sum(la.lanvalor) as vlsaldo from   wpm.tblancamento la "
                   "where   la.loaano = " +
                   a + " and   extract(month from la.landata) >= " + s.mes + " and   " + accounts +
                   " and   " + entries + " group by   1,2,3,4 ";
        };
        const std::string month = "extract(month from la.landata)";
        return "select   cdunidadegestora,   cdvinculorecurso,   cdanoexercicio,   "
               "cdmesreferencia,   fltipo,   coalesce(sum(vlsaldo),0) as vlsaldo from (" +
               part("0", "C", cash, "la.tlccodigo = 98") + "union " +
               part(month, "C", cash, "la.tlccodigo <> 98") + "union " +
               part("0", "H", assets, "la.tlccodigo = 98") + "union " +
               part(month, "H", assets, "la.tlccodigo <> 98") +
               ") sd group by   1,2,3,4,5 order by   5,1,2,3,4";
    });
}

// Betha Sapo's link code: the group, the TCE especificação on two digits, the resource on four
// and the detail on two, read as a number (as the links item writes it).
const char* const kSapoLink =
    "CAST((vr.grupo||CASE char_length(vr.i_especificacao_tce) WHEN 1 THEN "
    "CAST('0'||vr.i_especificacao_tce AS VARCHAR) ELSE CAST(vr.i_especificacao_tce AS VARCHAR) "
    "END||replicate('0', (4 - char_length(vr.i_recursos)))||vr.i_recursos||replicate('0', (2 - "
    "char_length(dr.i_detalhe_especif_rec)))||dr.i_detalhe_especif_rec) AS bigint)";

const char* const kSapoJoins =
    "FROM   sapo.lancamentos lc LEFT JOIN   sapo.contas ct ON   ct.i_entidades = "
    "lc.i_entidades AND   ct.i_contas = lc.i_contas LEFT JOIN   sapo.relac_especif_recursos vr "
    "ON   vr.ano_exerc = lc.ano_exerc AND   vr.i_entidades = lc.i_entidades AND   vr.i_recursos "
    "= lc.i_recursos LEFT JOIN   sapo.detalhe_especif_rec dr ON   dr.ano_exerc = lc.ano_exerc "
    "AND   dr.i_entidades = lc.i_entidades AND   dr.i_detalhe_especif_rec = "
    "lc.i_detalhe_especif_rec ";

// Betha Sapo: initial postings are the opening, the others their month; credits negative. A
// key gets a row per month and kind of initial posting, summed before the insert. The parts
// are joined by UNION ALL: a UNION would fold two equal rows of one key into one.
Variant betha() {
    Variant v = variant(3, [](const RunSettings& s) {
        auto part = [&](const std::string& type, const std::string& accounts) {
            return "SELECT   lc.i_entidades AS cdunidadegestora,   " + std::string(kSapoLink) +
                   " AS cdvinculorecurso,   CASE WHEN lc.lanc_inicial IS NOT NULL THEN 0 ELSE "
                   "month(lc.data_lancamento) END AS cdmesreferencia,   '" +
                   type +
                   "' AS fltipo,   SUM(CASE WHEN lc.tipo_lancamento = 'C' THEN "
                   "lc.valor_lancamento * -1 ELSE lc.valor_lancamento END) AS vlsaldo " +
                   kSapoJoins + "WHERE   lc.ano_exerc = " + s.ano +
                   " AND   month(lc.data_lancamento) >= " + s.mes +
                   " AND   vr.i_recursos IS NOT NULL AND   (" + accounts +
                   ") GROUP BY   lc.i_entidades,   vr.i_recursos,   vr.i_especificacao_tce,   "
                   "dr.i_detalhe_especif_rec,   vr.grupo,   month(lc.data_lancamento),   "
                   "lc.lanc_inicial ";
        };
        return part("C", "ct.mascara LIKE '11111%'") + "UNION ALL " +
               part("H",
                    "ct.mascara LIKE '1138108%' OR ct.mascara LIKE '1138109%' OR ct.mascara LIKE "
                    "'1134%' OR ct.mascara LIKE '1212%'") +
               "ORDER BY   1,2,3";
    });
    v.reshape = summedFromStartMonth;
    return v;
}

// Pronim offers no availability by resource source.
Variant pronim() {
    Variant v = logOnlyVariant(
        4, kCaption,
        "Busca de Saldo das Disponibilidades por Fonte não desenvolvida para o sistema GovBr - "
        "Pronim!!!");
    v.switchDatabase = "";
    return v;
}

// Elotech's launched events with their account lines, the current account and its bank
// account, whose resource is the link; credits negative.
const char* const kElotechAmount =
    "CAST(SUM(CASE WHEN ec.debcred = 'C' THEN ec.valor * -1 ELSE ec.valor END) AS "
    "NUMERIC(19,2))";

// Elotech: the cash accounts' availability; group 85 is the opening. The months come one row
// per entry date and neither part knows the start month: summed and filtered before the
// insert.
std::string elotechAvailability(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition,
                    const std::string& group) {
        return "SELECT   ec.entidade AS cdunidadegestora,   cb.fonterecurso AS "
               "cdvinculorecurso,   el.exercicio AS cdanoexercicio,   " +
               period + " AS cdmesreferencia,   'C' AS fltipo,   " + kElotechAmount +
               " AS vlsaldo FROM   siscop.eventoslancados el LEFT JOIN   "
               "siscop.eventoslancadosconta ec ON   ec.entidade = el.entidade AND   ec.exercicio = "
               "el.exercicio AND   ec.nrolancamento = el.nrolancamento AND   ec.tipoevento = "
               "el.tipoevento AND   ec.grupoevento = el.grupoevento AND   ec.evento = el.evento "
               "LEFT JOIN   siscop.contacorrente cc ON   cc.entidade = ec.entidade AND   "
               "cc.exercicio = ec.exercicio AND   cc.contacorrente = ec.contacorrente LEFT JOIN   "
               "siscop.contabancariavinculo cv ON   cv.entidade = cc.entidade AND   "
               "cv.contacorrente = cc.contacorrente LEFT JOIN   siscop.contabancaria cb ON   "
               "cb.entidade = cv.entidade AND   cb.reduzido = cv.reduzido WHERE   el.exercicio = " +
               s.ano + " AND   ec.conta LIKE '1111%' AND   " + condition +
               " GROUP BY   ec.entidade,   cb.fonterecurso,   el.exercicio" + group + " ";
    };
    return part("0", "ec.grupoevento = 85", "") + "UNION ALL " +
           part("EXTRACT(MONTH FROM el.data)", "ec.grupoevento <> 85", ",   el.data") +
           "ORDER BY   1,2,3";
}

// Elotech's bank balances: events 12 and 13 of January open the year, the other events from
// the start month give the months, one row per entry date.
std::string elotechBankBalances(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition,
                    const std::string& group) {
        return "SELECT   ec.entidade AS cdunidadegestora,   ev.exercicio AS cdanoexercicio,   "
               "cb.banco AS cdbanco,   cb.agencia AS cdagencia,   cb.conta AS cdconta,   "
               "cb.descricao AS nmconta,   cb.reduzido AS cdinternosistema,   cb.fonterecurso AS "
               "cdvinculorecurso,   " +
               period + " AS cdmesreferencia,   " + kElotechAmount +
               " AS vlsaldo FROM   siscop.contabancaria cb LEFT JOIN   "
               "siscop.contabancariavinculo cv ON   cv.entidade = cb.entidade AND   cv.reduzido = "
               "cb.reduzido LEFT JOIN   siscop.contacorrente cc ON   cc.entidade = cv.entidade "
               "AND   cc.contacorrente = cv.contacorrente LEFT JOIN   "
               "siscop.eventoslancadosconta ec ON   ec.entidade = cc.entidade AND   ec.exercicio = "
               "cc.exercicio AND   ec.contacorrente = cc.contacorrente LEFT JOIN   "
               "siscop.eventoslancados ev ON   ev.entidade = ec.entidade AND   ev.exercicio = "
               "ec.exercicio AND   ev.nrolancamento = ec.nrolancamento AND   ev.tipoevento = "
               "ec.tipoevento AND   ev.grupoevento = ec.grupoevento AND   ev.evento = ec.evento "
               "WHERE   ec.exercicio = " +
               s.ano + " AND   " + condition +
               " GROUP BY   ec.entidade,   ev.exercicio,   cb.banco,   cb.agencia,   cb.conta,   "
               "cb.descricao,   cb.reduzido,   cb.fonterecurso" +
               group + " ";
    };
    return part("0", "ec.evento IN (12, 13) AND   EXTRACT(MONTH FROM ev.data) = 1", "") +
           "UNION ALL " +
           part(
               "EXTRACT(MONTH FROM ev.data)",
               "ec.evento NOT IN (12, 13) AND   EXTRACT(MONTH FROM ev.data) >= " + QuotedStr(s.mes),
               ",   ev.data") +
           "ORDER BY   1,2,3,4,5,6";
}

const std::vector<std::string> kBankAccountColumns = {
    "cdanoexercicio", "cdunidadegestora", "cdbanco",         "cdagencia",
    "cdconta",        "nmconta",          "cdinternosistema"};

// A stage that registers the bank accounts of its rows; an account already present is passed
// over.
Variant bankAccounts(int empresa, std::string caption, SqlText query) {
    Variant v;
    v.empresa = empresa;
    v.caption = std::move(caption);
    v.errorPrefix = kBankAccountsPrefix;
    v.query = std::move(query);
    v.statement = kBankAccountInsert;
    v.params = {colText("cdanoexercicio"),  ValorOuNull(colText("cdunidadegestora")),
                colText("cdbanco"),         colText("cdagencia"),
                colText("cdconta"),         colText("nmconta"),
                colText("cdinternosistema")};
    v.rowCaption = [](const SourceRow& row) { return row["cdconta"] + " - " + row["nmconta"]; };
    return v;
}

// Elotech: the availability, then the bank accounts and their balances; every step runs even
// after a failed one. Each bank row registers its account (once per account) before its
// balance is written.
Variant elotech() {
    Variant v = variant(5, elotechAvailability);
    v.reshape = summedFromStartMonth;

    Variant accounts = bankAccounts(5, kCaption, elotechBankBalances);
    accounts.reshape = [](const db::ResultSet& rows, RunContext&) {
        return distinct(rows, kBankAccountColumns);
    };
    accounts.runsAfterFailure = true;

    Variant balances;
    balances.empresa = 5;
    balances.caption = kCaption;
    balances.errorPrefix = kBankBalancesPrefix;
    balances.clearing = bankBalanceClearing();
    balances.drawnIds = kBankBalanceIds;
    balances.query = elotechBankBalances;
    balances.statement = bankBalanceInsert(
        "cdbanco = $4 and cdagencia = $5 and cdconta = $6 and cdinternosistema = $7", 8);
    balances.params = {colText("cdanoexercicio"),
                       ValorOuNull(colText("cdunidadegestora")),
                       colText("cdmesreferencia"),
                       colText("cdbanco"),
                       colText("cdagencia"),
                       colText("cdconta"),
                       colText("cdinternosistema"),
                       ValorOuNull(colText("cdvinculorecurso")),
                       FormataNumeroSql(colText("vlsaldo"))};
    balances.rowCaption = [](const SourceRow& row) {
        return row["cdmesreferencia"] + " - " + row["nmconta"] + " R$ " + row["vlsaldo"];
    };
    balances.reshape = summedFromStartMonth;
    balances.runsAfterFailure = true;
    v.stages = {accounts, balances};
    return v;
}

// e-Pública: movement 40 (PE, RN) or entry movement 0 (other states) is the opening, read only
// from start month 1; the months come whatever the start month, so the kept ones are dropped
// before the insert. PE and RN read the cash accounts (debits positive), the other states the
// control accounts of availability by resource (debits negative).
std::string publicaCash(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   fr.cd_fonte_recurso AS "
               "cdvinculorecurso,   " +
               period +
               " AS cdmesreferencia,   'C' AS fltipo,   SUM(CASE WHEN cl.tp_lancamento = 0 THEN "
               "cl.vl_lancamento ELSE cl.vl_lancamento * -1 END) AS vlsaldo FROM   "
               "contabil_movimento cm INNER JOIN   exercicio ex ON   ex.id_exercicio = "
               "cm.exercicio_id_exercicio INNER JOIN   contabil_lancamento cl ON   "
               "cl.contabil_movimento_id = cm.id_contabil_movimento INNER JOIN   movimento mv ON   "
               "mv.id_movimento = cm.movimento_id_movimento INNER JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cl.controle_id_contabil_controle INNER JOIN   "
               "conta_plano pl ON   pl.id_conta_plano = ct.plano_id_conta_plano INNER JOIN   "
               "unidade_gestora ug ON   ug.id_unidade_gestora = cm.unidade_id_unidade_gestora "
               "LEFT JOIN   contabil_controle_conta cc ON   cc.controle_id_contabil_controle = "
               "ct.id_contabil_controle AND   cc.exercicio_id_exercicio = ex.id_exercicio LEFT "
               "JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = cc.fonte_id_fonte_recurso "
               "WHERE   ex.nr_ano = " +
               s.ano +
               " AND   cl.tp_lancamento < 2 AND   (pl.cd_conta_plano LIKE '111%' OR "
               "pl.cd_conta_plano LIKE '114%') AND   " +
               condition + " GROUP BY   1,3,4,2 ";
    };
    std::string sql;
    if (firstMonth(s))
        sql = part("0", "mv.tp_movimento = 40") + "UNION ALL ";
    return sql + part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)", "mv.tp_movimento <> 40") +
           "ORDER BY   1,2,3";
}

std::string publicaControl(const RunSettings& s) {
    auto part = [&](const std::string& period, const std::string& condition) {
        return "SELECT   ug.cd_unidade_gestora AS cdunidadegestora,   fr.cd_fonte_recurso AS "
               "cdvinculorecurso,   " +
               period +
               " AS cdmesreferencia,   'C' AS fltipo,   SUM(CASE WHEN cl.tp_lancamento = 0 THEN "
               "cl.vl_lancamento * -1 ELSE cl.vl_lancamento END) AS vlsaldo FROM   "
               "contabil_controle_conta cc INNER JOIN   exercicio ex ON   ex.id_exercicio = "
               "cc.exercicio_id_exercicio INNER JOIN   contabil_controle ct ON   "
               "ct.id_contabil_controle = cc.controle_id_contabil_controle INNER JOIN   "
               "conta_plano pl ON   pl.id_conta_plano = ct.plano_id_conta_plano INNER JOIN   "
               "contabil_lancamento cl ON   cl.controle_id_contabil_controle = "
               "ct.id_contabil_controle INNER JOIN   contabil_movimento cm ON   "
               "cm.id_contabil_movimento = cl.contabil_movimento_id AND   "
               "cm.exercicio_id_exercicio = cc.exercicio_id_exercicio LEFT JOIN   "
               "unidade_gestora ug ON   ug.id_unidade_gestora = cm.unidade_id_unidade_gestora "
               "LEFT JOIN   fonte_recurso fr ON   fr.id_fonte_recurso = cc.fonte_id_fonte_recurso "
               "WHERE   ex.nr_ano = " +
               s.ano +
               " AND   (pl.cd_conta_plano LIKE '82111%' OR pl.cd_conta_plano LIKE '82112%' OR "
               "pl.cd_conta_plano LIKE '82113%') AND   " +
               condition + " GROUP BY   1,3,4,2 ";
    };
    std::string sql;
    if (firstMonth(s))
        sql = part("0", "cl.tp_movimento = 0") + "UNION ";
    return sql + part("EXTRACT(MONTH FROM cm.dt_contabil_movimento)", "cl.tp_movimento = 1") +
           "ORDER BY   1,2,3";
}

Variant publica() {
    Variant v = variant(6, [](const RunSettings& s) {
        return s.estado == "PE" || s.estado == "RN" ? publicaCash(s) : publicaControl(s);
    });
    v.reshape = summedFromStartMonth;
    return v;
}

// Equiplano: the bank accounts' opening balances, their movements and the reversals of those,
// each entry on the debit side of the account positive and on the credit side negative; a
// reversal counts against the movement it reverses. The link is the source code of the bank
// account's fund record, read there rather than from the versions of the source.
std::string equiplanoBalances(const RunSettings& s, bool withKey) {
    const std::string key = withKey ? "SC.IDSALDOANTERIORCONTABANC AS CDINTERNOSISTEMA,   " : "";
    const std::string keyGroup = withKey ? ",5" : "";
    auto part = [&](const std::string& from, const std::string& year, const std::string& period,
                    const std::string& side, const std::string& amount) {
        return "SELECT   LC.EXERCICIO AS CDANOEXERCICIO,   LC.CODENTIDADE AS CDUNIDADEGESTORA,   " +
               period + " AS CDMESREFERENCIA,   CF.CODFONTERECURSO AS CDVINCULORECURSO,   " + key +
               amount + " AS VLSALDO FROM   " + from +
               "INNER JOIN   SCP55_CONTABANCARIAFONTE CF ON   CF.IDCONTABANCARIAFONTE = "
               "SC.IDCONTABANCARIAFONTE WHERE   " +
               year + " = " + s.ano + " AND   LC." + side +
               " = SC.IDCONTACONTABIL GROUP BY   1,2,3,4" + keyGroup + " ";
    };
    const std::string opening =
        "SCP55_SALDOANTERIORCONTABANC SC INNER JOIN   SCP55_LCTOCONTABIL LC ON   "
        "LC.IDLCTOCONTABIL = SC.IDLCTOCONTABIL ";
    const std::string movements =
        "SCP55_MOVIMENTOCONTABANCARIA MC INNER JOIN   SCP55_SALDOANTERIORCONTABANC SC ON   "
        "SC.IDSALDOANTERIORCONTABANC = MC.IDSALDOANTERIORCONTABANC INNER JOIN   "
        "SCP55_LCTOCONTABIL LC ON   LC.IDLCTOCONTABIL = MC.IDLCTOCONTABIL ";
    const std::string reversals =
        "SCP55_ESTMOVCONTABANCARIA EM INNER JOIN   SCP55_MOVIMENTOCONTABANCARIA MC ON   "
        "MC.IDMOVIMENTOCONTABANCARIA = EM.IDMOVIMENTOCONTABANCARIA INNER JOIN   "
        "SCP55_SALDOANTERIORCONTABANC SC ON   SC.IDSALDOANTERIORCONTABANC = "
        "MC.IDSALDOANTERIORCONTABANC INNER JOIN   SCP55_LCTOCONTABIL LC ON   LC.IDLCTOCONTABIL = "
        "EM.IDLCTOCONTABIL ";
    const std::string month = "EXTRACT(MONTH FROM LC.DTLANCAMENTO)";
    const std::string parts =
        part(opening, "LC.EXERCICIO", "0", "IDCONTACONTABIL_D", "SUM(LC.VALOR)") + "UNION ALL " +
        part(movements, "MC.EXERCICIO", month, "IDCONTACONTABIL_D", "SUM(LC.VALOR)") +
        "UNION ALL " +
        part(movements, "MC.EXERCICIO", month, "IDCONTACONTABIL_C", "SUM(LC.VALOR) * -1") +
        "UNION ALL " +
        part(reversals, "EM.EXERCICIO", month, "IDCONTACONTABIL_C", "SUM(LC.VALOR)") +
        "UNION ALL " +
        part(reversals, "EM.EXERCICIO", month, "IDCONTACONTABIL_D", "SUM(LC.VALOR) * -1");
    const std::string outerKey = withKey ? "SD.CDINTERNOSISTEMA,   " : "";
    return "SELECT   SD.CDANOEXERCICIO,   SD.CDUNIDADEGESTORA,   SD.CDMESREFERENCIA,   "
           "SD.CDVINCULORECURSO,   " +
           outerKey + "SUM(SD.VLSALDO) AS VLSALDO FROM (" + parts +
           ") SD WHERE   SD.CDMESREFERENCIA >= " + std::to_string(firstClearedPeriod(s)) +
           " GROUP BY   1,2,3,4" + keyGroup + " ORDER BY   1,2,3,4" + keyGroup;
}

// Equiplano: the availability, the bank accounts, their balances; each step only after a
// clean one.
Variant equiplano() {
    Variant v = variant(
        8, [](const RunSettings& s) { return equiplanoBalances(s, false); }, text("C"));

    Variant accounts =
        bankAccounts(8, "Sincronizando Contas Bancárias...", [](const RunSettings& s) {
            return "SELECT   CC.EXERCICIO AS CDANOEXERCICIO,   CC.CODENTIDADE AS "
                   "CDUNIDADEGESTORA,   CT.CODBANCO AS CDBANCO,   CT.CODAGENCIA AS CDAGENCIA,   "
                   "CT.CODCONTA AS CDCONTA,   CC.NOME AS NMCONTA,   SL.IDSALDOANTERIORCONTABANC "
                   "AS CDINTERNOSISTEMA FROM   SCP55_CONTACONTABIL CC INNER JOIN   "
                   "SCP55_SALDOANTERIORCONTABANC SL ON   SL.IDCONTACONTABIL = CC.IDCONTACONTABIL "
                   "INNER JOIN   SCP55_CONTABANCARIAFONTE CF ON   CF.IDCONTABANCARIAFONTE = "
                   "SL.IDCONTABANCARIAFONTE INNER JOIN   SCP55_CONTABANCARIA CB ON   "
                   "CB.IDCONTABANCARIA = CF.IDCONTABANCARIA INNER JOIN   CONTA CT ON   CT.IDCONTA "
                   "= CB.IDCONTA WHERE   CC.EXERCICIO = " +
                   s.ano +
                   " AND   CC.CODCONTACONTABIL LIKE '1111%' AND   CC.EHANALITICA = 1 GROUP BY   "
                   "1,2,3,4,5,6,7 ORDER BY   2,7";
        });

    Variant balances;
    balances.empresa = 8;
    balances.caption = "Sincronizando Saldos Bancários por Vínculo...";
    balances.errorPrefix = kBankBalancesPrefix;
    balances.clearing = bankBalanceClearing();
    balances.drawnIds = kBankBalanceIds;
    balances.query = [](const RunSettings& s) { return equiplanoBalances(s, true); };
    balances.statement = bankBalanceInsert("cdinternosistema = $4", 5);
    balances.params = {colText("cdanoexercicio"),
                       ValorOuNull(colText("cdunidadegestora")),
                       colText("cdmesreferencia"),
                       colText("cdinternosistema"),
                       ValorOuNull(colText("cdvinculorecurso")),
                       FormataNumeroSql(colText("vlsaldo"))};
    balances.rowCaption = [](const SourceRow& row) {
        return row["cdvinculorecurso"] + " - R$ " + row["vlsaldo"];
    };
    v.stages = {accounts, balances};
    return v;
}

}  // namespace

const Unit& UniDisFonRec() {
    static const Unit unit{"UniDisFonRec",
                           {ipm(), betha(), pronim(), elotech(), publica(), equiplano()}};
    return unit;
}

}  // namespace orvane::entities
