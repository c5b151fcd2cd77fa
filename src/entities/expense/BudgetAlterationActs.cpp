/*
 * Builds the two stages that carry budget alteration acts from the source database into
 * shcontabil: first the acts with the law and decree behind them, then the lines that belong to
 * each act. A stage pairs a source SELECT with an INSERT, and the column aliases of the first are
 * the names the parameters, lookups and captions of the second read. For an act, lookups add the
 * stored mark and the ids of its legal texts to what the source row delivers. The acts must be
 * loaded before the lines, since the line insert finds its act by year, managing unit and number.
 */
#include "entities/expense/BudgetAlterationActs.h"

#include "entities/UnitBuilder.h"

#include "entities/legal/UniCadTexJur.h"
#include "run/entity/ClientCalls.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/RowWriter.h"
#include "run/log/LogExecucao.h"

namespace orvane::entities {

using namespace orvane::run;

namespace {

// The sub-select is tied to $2, so each statement that embeds it must pass the managing unit's
// code as its second parameter, as the three statements here do.
const char* const kUnitId =
    "(SELECT idunidadegestora FROM shcontabil.tbunidadegestora WHERE cdunidadegestora = $2)";

// An act already stored for its year, managing unit and number is passed over.
bool actStored(RunContext& ctx, const SourceRow& row) {
    // The values are bound in the order year, unit, number. A unit code without a stored unit
    // makes the sub-select NULL, the comparison then matches nothing, and the act counts as not
    // stored.
    const db::Param count =
        clientValue(ctx,
                    "SELECT count(*) AS cdquantidade FROM shcontabil.tbalteracaoorcamentaria WHERE "
                    "cdanoexercicio = $1 AND idunidadegestora = " +
                        std::string(kUnitId) + " AND cdalteracao = $3",
                    {ValorOuNull(row["cdanoexercicio"]), ValorOuNull(row["cdunidadegestora"]),
                     ValorOuNull(row["cdalteracao"])});
    // A missing count is read as "0", so only a count that came back and differs from zero marks
    // the act as stored.
    return count.value_or("0") != "0";
}

// The law's or decree's columns of an act row, by their suffix ("lei", "decreto").
struct TextUse {
    // It is appended to column names on both sides: "lei" reads nrtextojuridicolei and its
    // companions from the source row and names the result idtextojuridicolei. The aliases in
    // actsQuery and the parameters in acts() have to keep the same endings.
    std::string suffix;
    std::string prefix;  // message of a refused insert
};

// Names are matched upper-cased without accents; an unknown category has no fallback.
const legal::CategoryForm kCategories{"upper(clear(?))", std::nullopt};

// Works in two steps: the outer function receives the run's context and failure flag, and returns
// the resolver that is called with a row. `use` is captured by value because both functions are
// called after textLookup has returned.
RowLookup textLookup(const TextUse& use) {
    return RowLookup{
        "idtextojuridico" + use.suffix, [use](RunContext& ctx, bool& failed) -> RowResolver {
            // The context and the flag are held by reference, so they must outlive the resolver;
            // the flag is how a refusal deep in a row reaches the caller.
            return [use, &ctx, &failed](const SourceRow& row) -> db::Param {
                const std::string number = row["nrtextojuridico" + use.suffix];
                // A blank number means that the act names no law or decree, and its id stays null.
                // A stored act is left out too, so that no legal text is registered for an act
                // that will not be inserted.
                if (isBlank(number) || actStored(ctx, row))
                    return std::nullopt;
                // The values go in by position: date, category, number, year and summary.
                const legal::LegalText text{FormataDataSql(row["dttextojuridico" + use.suffix]),
                                            row["nmcategoriatextojuridico" + use.suffix], number,
                                            row["cdanotextojuridico" + use.suffix],
                                            row["dsementa" + use.suffix]};
                legal::Registration r = legal::registerText(ctx, kCategories, text);
                if (r.refused) {
                    // The refusal is logged under this text's own prefix, so the log tells a law
                    // from a decree. The flag is raised, yet the resolver still goes on to return
                    // the id the registration carries.
                    ctx.log.GravaLog(errorLine(use.prefix, r.message, r.sql, r.params));
                    failed = true;
                }
                return r.id;
            };
        }};
}

// Both stages run whatever came before and write outside the changes' transaction.
Variant stage(UnitParts parts, SqlText query) {
    // The 2 is the same source number under which ipm() builds the expense changes that these
    // stages follow.
    Variant v = parts.variant(2, std::move(query));
    v.runsAfterFailure = true;
    v.afterItemTransaction = true;
    return v;
}

// The law and the decree are read from the same three tables, once under the aliases ending in l
// and once under those ending in d. Left joins keep an act that has only one of them, or neither,
// with nulls in the columns concerned. The year is pasted in without quotes, so it has to be a
// plain number.
std::string actsQuery(const RunSettings& s) {
    return "SELECT    ao.loaano AS cdanoexercicio,   ao.clicodigo AS cdunidadegestora,   "
           "ao.alodata AS dtalteracao,   ao.alonumero AS cdalteracao,   ao.alohistorico AS "
           "dsalteracao,     ml.movdata AS dttextojuridicolei,   cl.tctdescricao AS "
           "nmcategoriatextojuridicolei,   tl.txjnumero AS nrtextojuridicolei,   tl.txjano AS "
           "cdanotextojuridicolei,   tl.txjementa AS dsementalei,   md.movdata AS "
           "dttextojuridicodecreto,   cd.tctdescricao AS nmcategoriatextojuridicodecreto,   "
           "td.txjnumero AS nrtextojuridicodecreto,   td.txjano AS "
           "cdanotextojuridicodecreto,   td.txjementa AS dsementadecreto FROM    "
           "wpl.tbalteracaoloa ao LEFT JOIN   wlg.tbtextojuridico tl ON   tl.txjcodigo = "
           "ao.txjcodigolei LEFT JOIN   wlg.tbmovimentotexto ml ON   ml.txjcodigo = "
           "tl.txjcodigo  AND    ml.movtipo = 6 LEFT JOIN   wlg.tbcategoriatexto cl ON   "
           "cl.tctcodigo = tl.tctcodigo  AND    cl.tcttipo = tl.tcttipo LEFT JOIN   "
           "wlg.tbtextojuridico td ON   td.txjcodigo = ao.txjcodigodecreto LEFT JOIN   "
           "wlg.tbmovimentotexto md ON   md.txjcodigo = td.txjcodigo  AND    md.movtipo = 6 "
           "LEFT JOIN   wlg.tbcategoriatexto cd ON   cd.tctcodigo = td.tctcodigo  AND    "
           "cd.tcttipo = td.tcttipo WHERE   ao.loaano = " +
           s.ano + " " + "ORDER BY " + "  ao.clicodigo, " + "  ao.alonumero ";
}

Variant acts() {
    // A blank date is stored as null, not as empty text the date column refuses.
    Variant v = stage(
        {.caption = "Etapa 2 de 3 - Sincronizando as Alterações Orçamentárias por Data, Lei e "
                    "Decreto...",
         .errorPrefix = "Erro ao sincronizar as Alterações Orçamentárias. ",
         .statement = "INSERT INTO shcontabil.tbalteracaoorcamentaria (idalteracaoorcamentaria, "
                      "cdanoexercicio, idunidadegestora, dtalteracao, cdalteracao, dsalteracao, "
                      "idtextojuridicolei, idtextojuridicodecreto) VALUES ((select "
                      "coalesce(max(idalteracaoorcamentaria)+1,1) from "
                      "shcontabil.tbalteracaoorcamentaria), $1, " +
                      std::string(kUnitId) + ", $3, $4, $5, $6, $7)",
         .params = {anoSincronizacao(), ValorOuNull(colText("cdunidadegestora")),
                    FormataDataSql(colText("dtalteracao")), ValorOuNull(colText("cdalteracao")),
                    colText("dsalteracao"), ValorOuNull(colText("idtextojuridicolei")),
                    ValorOuNull(colText("idtextojuridicodecreto"))},
         .rowCaption =
             [](const SourceRow& row) { return row["cdalteracao"] + "." + row["dtalteracao"]; }},
        actsQuery);
    // These values are read like source columns: the stored test reads cdquantidade, and $6 and $7
    // read the two text ids.
    v.lookups = {
        {"cdquantidade",
         [](RunContext& ctx, bool&) -> RowResolver {
             return [&ctx](const SourceRow& row) -> db::Param {
                 // The answer is a mark, not the count: an act found three times would still give
                 // "1".
                 return actStored(ctx, row) ? "1" : "0";
             };
         }},
        textLookup({"lei",
                    "Erro ao sincronizar os Textos Jurídicos de Leis de Alteração "
                    "Orçamentária. "}),
        textLookup({"decreto",
                    "Erro ao sincronizar os Textos Jurídicos de Decretos de "
                    "Alteração Orçamentária. "}),
    };
    // Anything but "0" passes the act over, an empty value included, which is why the lookup
    // answers with "1" or "0" and not with null.
    v.stored = [](const SourceRow& row) { return row["cdquantidade"] != "0"; };
    return v;
}

// Plan codes as appropriations and revenue accounts store them: 19 digits, "0" on the right.
Expr padded19(Expr e) {
    // The wrapped expression is moved into the closure, which therefore owns it for as long as the
    // parameter list lives.
    return [e = std::move(e)](const SourceRow& row) -> db::Param {
        // Null stays null, so a line without an account does not end up with a code made of zeros.
        // Example: "319011" has 6 characters and receives 13 zeros, giving "3190110000000000000";
        // a code of 19 or more characters is left as it is.
        db::Param v = e(row);
        if (v && CharCount(*v) < 19)
            v->append(19 - CharCount(*v), '0');
        return v;
    };
}

// Numeric types become the letter codes the target stores, and a number outside the lists becomes
// NULL. The appropriation is left joined by year, unit and code, so a line without one is still
// read, with null codes. The account codes are cast to text.
std::string linesQuery(const RunSettings& s) {
    return "SELECT   ao.clicodigo AS cdunidadegestora,   ao.loaano AS cdanoeercicio,   "
           "ao.alonumero AS cdalteracao,   ao.faolote AS cdlote,   ao.faosequencia AS "
           "cdsequencia,   CASE     WHEN ao.faotipocredito = 1 THEN 'SU'     WHEN "
           "ao.faotipocredito = 2 THEN 'ES'     WHEN ao.faotipocredito = 3 THEN 'EX'     WHEN "
           "ao.faotipocredito = 4 THEN 'TI'     WHEN ao.faotipocredito = 5 THEN 'TD'     ELSE "
           "NULL   END AS fltipocredito,   CASE     WHEN faotipo = 1 THEN 'AD'     WHEN "
           "faotipo = 2 THEN 'RE'     ELSE NULL   END AS fltipomovimento,   CASE     WHEN "
           "faotipofonte = 1 THEN 'AD'     WHEN faotipofonte = 2 THEN 'SF'     WHEN "
           "faotipofonte = 3 THEN 'EA'     WHEN faotipofonte = 4 THEN 'OC'     ELSE NULL   "
           "END AS fltipofonte,   dt.orgcodigo AS cdorgao,   dt.undcodigo AS cdunidade,   "
           "dt.tfccodigo AS cdfuncao,   dt.tsfcodigo AS cdsubfuncao,   dt.pgrcodigo AS "
           "cdprograma,   dt.acocodigo AS cdprojetoatividade,   cast(dt.plncodigo as "
           "varchar) AS cdcontadespesa,   dt.vincodigo AS cdvinculorecurso,   "
           "cast(ao.plncodigo AS varchar) AS cdcontareceitaexcessoopcredito,   ao.vincodigo "
           "AS cdvinculorecursoexcessosuperavit,   ao.faovalor AS vlalteracao FROM   "
           "wpl.tbaltfinloa ao LEFT JOIN   wpl.tbdotacao dt ON   dt.loaano = ao.loaano AND   "
           "dt.clicodigo = ao.clicodigo AND    dt.dotcodigo = ao.dotcodigo WHERE   ao.loaano "
           "= " +
           s.ano + " " + "ORDER BY " + "  ao.clicodigo, " + "  ao.alonumero, " + "  ao.faolote, " +
           "  ao.faosequencia, " + "  ao.faotipo ";
}

// The position in this list is the parameter number in kLineInsert: $1 to $8 here, $9 to $14 from
// the loop, then account, link, revenue account, second link and amount up to $19. An entry added
// in the middle shifts all that follow.
std::vector<Expr> lineParams() {
    std::vector<Expr> params = {anoSincronizacao(),
                                TextoOuNull(colText("cdunidadegestora")),
                                TextoOuNull(colText("cdalteracao")),
                                TextoOuNull(colText("cdlote")),
                                TextoOuNull(colText("cdsequencia")),
                                colText("fltipocredito"),
                                colText("fltipomovimento"),
                                colText("fltipofonte")};
    for (const char* code :
         {"cdorgao", "cdunidade", "cdfuncao", "cdsubfuncao", "cdprograma", "cdprojetoatividade"})
        params.push_back(TextoOuNull(colText(code)));
    // Padded as stage 1 pads them, so a line finds its appropriation and revenue account.
    params.push_back(padded19(TextoOuNull(colText("cdcontadespesa"))));
    params.push_back(TextoOuNull(colText("cdvinculorecurso")));
    // A line without a revenue account keeps null here, and the sub-select on $17 then finds none.
    params.push_back(padded19(TextoOuNull(colText("cdcontareceitaexcessoopcredito"))));
    params.push_back(TextoOuNull(colText("cdvinculorecursoexcessosuperavit")));
    params.push_back(FormataNumeroSql(colText("vlalteracao")));
    return params;
}

// The ids are found inside the statement: a sub-select without a match gives NULL, and one with
// two matches makes the insert fail. $2 serves twice, for the unit's id and directly against the
// view's unit code. The string is built during static initialisation, so the stages must not be
// requested from another file's static initialiser.
const std::string kLineInsert =
    "INSERT INTO shcontabil.tbitemalteracaoorcamentaria (iditemalteracaoorcamentaria, "
    "idalteracaoorcamentaria, cdlote, cdsequencia, fltipocredito, fltipomovimento, "
    "fltipofonte, iddespesa, idplanoreceita, idvinculorecurso, vlalteracao) VALUES ((SELECT "
    "coalesce(max(iditemalteracaoorcamentaria)+1,1) from "
    "shcontabil.tbitemalteracaoorcamentaria), (SELECT idalteracaoorcamentaria FROM "
    "shcontabil.tbalteracaoorcamentaria WHERE cdanoexercicio = $1 AND idunidadegestora = " +
    std::string(kUnitId) +
    " AND cdalteracao = $3), $4, $5, $6, $7, $8, (SELECT iddespesa FROM shcontabil.vwdespesa "
    "WHERE cdanoexercicio = $1 AND cdunidadegestora = $2 AND cdorgao = $9 AND cdunidade = $10 "
    "AND cdfuncao = $11 AND cdsubfuncao = $12 AND cdprograma = $13 AND cdprojetoatividade = "
    "$14 AND cdcontadespesa = $15 AND cdvinculorecurso = $16), (SELECT idplanoreceita FROM "
    "shcontabil.tbplanoreceita WHERE cdanoexercicio = $1 AND cdcontareceita = $17), (SELECT "
    "idvinculorecurso FROM shcontabil.tbvinculorecurso WHERE cdanoexercicio = $1 AND "
    "cdvinculorecurso = $18), $19)";

// Unlike acts(), this stage has no lookups and no stored test; what it needs beyond the source row
// comes from the sub-selects of its statement.
Variant lines() {
    return stage(
        {.caption = "Etapa 3 de 3 - Sincronizando os Ítens das Alterações Orçamentárias por "
                    "Data, Lei e Decreto...",
         .errorPrefix = "Erro ao sincronizar os Ítens das Alterações Orçamentárias. ",
         .statement = kLineInsert,
         .params = lineParams(),
         .rowCaption =
             [](const SourceRow& row) {
                 return row["cdalteracao"] + " - " + row["cdlote"] + " - " + row["cdsequencia"];
             }},
        linesQuery);
}

}  // namespace

// The captions number these as steps 2 and 3 of 3, step 1 being the expense changes; a stage added
// here means renumbering all three captions.
std::vector<Variant> budgetAlterationActStages() {
    return {acts(), lines()};
}

}  // namespace orvane::entities
