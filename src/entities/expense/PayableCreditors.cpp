/*
 * Describes how the creditor of a payable is found in the person registry or entered there, with
 * one rule set for each of three sources. The document taken from the payable's row feeds the
 * registry lookup and also the parameters of a details query against the source; the row of that
 * query then supplies the city and the columns to be written. The aliases of a details query must
 * therefore match the names its column list and city rules read. Apart from this, one lookup
 * writes a payable's resource link to the year's links.
 */
#include "entities/expense/PayableCreditors.h"

#include <memory>

#include "entities/persons/UniCadPessoa.h"
#include "run/entity/ClientCalls.h"
#include "run/entity/LibFuncaoDiv.h"
#include "run/entity/UniFunDivers.h"

namespace orvane::entities::expense {

using namespace orvane::run;

namespace {

// Shared by the two rule sets that spell out their own city rules; the closing blank separates it
// from the text that follows.
const char* const kCityPrefix = "Erro ao sincronizar a Cidade de Servidor ";

std::string trimmed(std::string value) {
    const auto first = value.find_first_not_of(" \t\r\n");
    // Empty or all-blank text ends here; otherwise substr would be called with npos and throw.
    if (first == std::string::npos)
        return "";
    // The length runs from the first to the last character kept: in "  ab " these are 2 and 3, so
    // 3 - 2 + 1 = 2 characters remain.
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

// Drops dots, hyphens and slashes and nothing else, so "123.456.789-00" becomes "12345678900",
// while blanks and letters stay.
std::string withoutPunctuation(const std::string& document) {
    std::string out;
    for (char c : document)
        if (c != '.' && c != '-' && c != '/')
            out += c;
    return out;
}

// The column as read, NULL kept as NULL.
Expr nullable(std::string column) {
    return [column = std::move(column)](const SourceRow& row) -> db::Param {
        // A NULL has to arrive as NULL for the coalesce around nmpessoa in sapoCreditor to put its
        // replacement name.
        if (row.isNull(column))
            return std::nullopt;
        return row[column];
    };
}

// Betha Sapo's state: "00" stands for none.
std::string sapoState(const SourceRow& row) {
    // Trimming comes first, so "00" with blanks around it also counts as no state.
    std::string state = trimmed(row["flsigla"]);
    return state == "00" ? "" : state;
}

}  // namespace

// Returns SQL text, not a value: the alias must be one that the surrounding query defines. A CPF
// kept as 1234567890 is padded to 01234567890 and comes out as 012.345.678-90. A person of any
// type other than 'PessoaJuridicaEntity' takes the CPF branch.
std::string publicaFormattedDocument(const std::string& a) {
    const std::string cnpj = "LPAD(" + a + ".nr_cnpj,14,'0')";
    const std::string cpf = "LPAD(" + a + ".nr_cpf,11,'0')";
    return "CASE WHEN " + a + ".DTYPE = 'PessoaJuridicaEntity' THEN concat(SUBSTRING(" + cnpj +
           ",1,2),'.',SUBSTRING(" + cnpj + ",3,3),'.',SUBSTRING(" + cnpj + ",6,3),'/',SUBSTRING(" +
           cnpj + ",9,4),'-',SUBSTRING(" + cnpj + ",13,2)) ELSE concat(SUBSTRING(" + cpf +
           ",1,3),'.',SUBSTRING(" + cpf + ",4,3),'.',SUBSTRING(" + cpf + ",7,3),'-',SUBSTRING(" +
           cpf + ",10,2)) END";
}

// Only the city rule is chosen here and the rest comes from fullForm, whereas the other two
// creditors set their rules field by field.
PersonUse ipmCreditor() {
    // The payable's own row carries the creditor; a city needs its name and its state.
    return fullForm(CityRule::NameAndStateGiven);
}

PersonUse sapoCreditor() {
    PersonUse use;
    // The registry holds formatted numbers and the source delivers them formatted too; both
    // sides are compared without punctuation so that a creditor registered once is found again.
    use.document = [](const SourceRow& row) {
        std::string number = withoutPunctuation(row["cdcpfcnpj"]);
        // For client 65 alone, a payable without a document takes this fixed number. It is the one
        // value returned with punctuation, which the lookup and the details parameters strip
        // again. For other clients the document stays empty.
        if (number.empty() && row.settings().codigoCliente == "65")
            number = "01.612.888/0001-86";
        return number;
    };
    // When a document is registered more than once, the order by id with LIMIT 1 picks the lowest
    // id, so repeated runs link to the same person.
    use.lookupSql =
        "SELECT idpessoa FROM shglobal.tbpessoa WHERE "
        "replace(replace(replace(cdcpfcnpj,'.',''),'-',''),'/','') = "
        "replace(replace(replace($1,'.',''),'-',''),'/','') ORDER BY 1 LIMIT 1";
    // The creditor type decides which number and which registration are read: 'J' takes cgc and
    // the state registration, anything else cpf and the identity number. A postal code such as
    // 89010000 is written as 89.010-000, and a missing one as empty text.
    use.details = DetailsQuery{
        "SELECT top 1   CR.tipo_credor AS fltipo,   CASE WHEN CR.tipo_credor = 'J' THEN "
        "substr(CR.cgc,1,2)||'.'||substr(CR.cgc,3,3)||'.'||substr(CR.cgc,6,3)||'/'||substr(CR.cgc,"
        "9,4)||'-'||substr(CR.cgc,13,2) ELSE "
        "substr(CR.cpf,1,3)||'.'||substr(CR.cpf,4,3)||'.'||substr(CR.cpf,7,3)||'-'||substr(CR.cpf,"
        "10,2) END AS cdcpfcnpj,   CASE WHEN CR.tipo_credor = 'J' THEN CR.inscricao_estadual ELSE "
        "CR.identidade END AS cdrginscricao,   trim(CR.nome) AS nmpessoa,   trim(CR.endereco) AS "
        "dsendereco,   trim(CR.bairro) AS nmbairro,   CASE WHEN CR.cep IS NULL THEN '' ELSE "
        "substr(CR.cep,1,2)||'.'||substr(CR.cep,3,3)||'-'||substr(CR.cep,6,3) END AS cdcep,   "
        "trim(CR.cidade) AS nmcidade,   coalesce(trim(CR.unidade_federacao),'') AS flsigla FROM   "
        "sapo.credores CR WHERE   CR.cgc = ? OR   CR.cpf = ?",
        [](const SourceRow&, const std::string& number) {
            // Whether the number is a cgc or a cpf is not known before the creditor is read, so
            // the same bare number is bound to both placeholders.
            const std::string bare = withoutPunctuation(number);
            return db::Params{bare, bare};
        },
        true};
    use.city = CityUse{
        [](const SourceRow& d) -> db::Param { return trimmed(d["nmcidade"]); },
        [](const SourceRow& d) -> db::Param { return sapoState(d); },
        [](const SourceRow& d) {
            // The asterisks are removed for this test only: a name such as "***" counts as no
            // city, while the name that is looked up keeps its characters. The state is required
            // as well, because the lookup finds a city by name within a state.
            std::string city = trimmed(d["nmcidade"]);
            std::erase(city, '*');
            return !trimmed(city).empty() && !sapoState(d).empty();
        },
        "SELECT idcidade FROM shglobal.tbcidade WHERE upper(clear(trim(nmcidade))) = "
        "upper(clear($1)) AND idestado = (SELECT idestado FROM shglobal.vwestado WHERE flsigla = "
        "$2)",
        kCityInsert,
        kCityPrefix};
    // An entry names the target column, the expression that reads the details row and, where
    // given, the SQL wrapped around the value, with ? in its place.
    use.columns = {{"fltipo", colText("fltipo")},
                   {"cdcpfcnpj", colText("cdcpfcnpj")},
                   {"cdrginscricao", colText("cdrginscricao")},
                   {"nmpessoa", nullable("nmpessoa"), "coalesce(ucword(?), 'Registro sem Nome')"},
                   {"dsendereco", colText("dsendereco"), "ucword(?)"},
                   {"nmbairro", colText("nmbairro"), "ucword(?)"},
                   {"cdcep", colText("cdcep")}};
    use.nextIdSql = kNextPersonId;
    use.prefix = "Erro ao sincronizar a Pessoa de Servidor. ";
    use.failsItem = true;
    return use;
}

PersonUse publicaCreditor() {
    PersonUse use;
    // The document is passed on as the payable's row delivers it, without the stripping that
    // sapoCreditor does.
    use.document = [](const SourceRow& row) { return row["cdcpfcnpj"]; };
    use.lookupSql =
        "SELECT idpessoa FROM shglobal.tbpessoa WHERE trim(clear(cdcpfcnpj)) = "
        "trim(clear($1)) ORDER BY 1 LIMIT 1";
    // Both numbers are padded in the WHERE clause as publicaFormattedDocument pads them, so one
    // that lost its leading zeros is still found. The test for the main address stands in the
    // join, not in the WHERE, which keeps a creditor without such an address. A postal code
    // holding the word 'null' is treated as missing.
    use.details = DetailsQuery{
        "SELECT   CASE WHEN ps.DTYPE = 'PessoaJuridicaEntity' THEN 'J' ELSE 'F' END AS fltipo,   " +
            publicaFormattedDocument("ps") +
            " AS cdcpfcnpj,   COALESCE(ps.ds_nome,'') AS nmpessoa,   "
            "REPLACE(COALESCE(ps.ds_nome_fantasia,''),'*','') AS nmfantasia,   "
            "COALESCE(en.ds_denominacao,'') AS dsendereco,   COALESCE(en.nr_endereco,'') AS "
            "dsnumero,   COALESCE(en.ds_complemento,'') AS dscomplemento,   "
            "REPLACE(COALESCE(en.ds_bairro,''),'*','')  AS nmbairro,   CASE WHEN en.nr_cep IS "
            "NULL OR TRIM(en.nr_cep) = '' OR TRIM(en.nr_cep) = 'null' THEN '' ELSE "
            "concat(SUBSTRING(TRIM(en.nr_cep),1,2),'.',SUBSTRING(TRIM(en.nr_cep),3,3),'-',"
            "SUBSTRING(TRIM(en.nr_cep),6,3)) END AS cdcep,   COALESCE(ec.ds_cidade,'') AS "
            "nmcidade,   COALESCE(ee.ds_sigla,'') AS flsigla,   COALESCE(lower(ps.ds_email),'') "
            "AS dsemail FROM   fornecedor fo INNER JOIN   pessoa ps ON   ps.id_pessoa = "
            "fo.pessoa_id_pessoa LEFT JOIN   pessoa_endereco pe ON   pe.pessoa_id_pessoa = "
            "ps.id_pessoa AND   pe.fl_principal = 1 LEFT JOIN   endereco en ON   en.id_endereco "
            "= pe.endereco_id_endereco LEFT JOIN   endereco_cidade ec ON   ec.id_cidade = "
            "en.cidade_id_cidade LEFT JOIN   endereco_estado ee ON   ee.id_estado = "
            "ec.estado_id_estado WHERE   LPAD(ps.nr_cnpj,14,'0') = ? OR   LPAD(ps.nr_cpf,11,'0') "
            "= ?",
        [](const SourceRow&, const std::string& number) {
            const std::string bare = withoutPunctuation(number);
            return db::Params{bare, bare};
        }};
    // Here a name is enough for a city; unlike in sapoCreditor, an empty state does not rule it
    // out.
    use.city = CityUse{colText("nmcidade"),
                       colText("flsigla"),
                       [](const SourceRow& d) { return !isBlank(d["nmcidade"]); },
                       kCityByNameAndState,
                       kCityInsert,
                       kCityPrefix};
    // The document stored is the formatted one from the details query. The house number is cut to
    // its first 15 characters.
    use.columns = {
        {"fltipo", colText("fltipo")},
        {"cdcpfcnpj", colText("cdcpfcnpj")},
        {"nmpessoa", colText("nmpessoa"), "ucword(?)"},
        {"nmfantasia", colText("nmfantasia"), "ucword(?)"},
        {"dsendereco", colText("dsendereco"), "ucword(?)"},
        {"dsnumero", [](const SourceRow& d) -> db::Param { return Copy(d["dsnumero"], 1, 15); }},
        {"dscomplemento", colText("dscomplemento"), "ucword(?)"},
        {"nmbairro", colText("nmbairro"), "ucword(?)"},
        {"cdcep", colText("cdcep")},
        {"dsemail", colText("dsemail")}};
    use.nextIdSql = kNextPersonId;
    use.prefix = "Erro ao sincronizar o Credor do Restos a Pagar. ";
    use.failsItem = true;
    return use;
}

RowLookup sapoLinkOffer() {
    return RowLookup{"", [](RunContext& ctx, bool&) -> RowResolver {
                         return [&ctx](const SourceRow& row) -> db::Param {
                             // The link's code is written twice, as the code itself and as its
                             // standard code ($2 and $4), with the name in upper case and the year
                             // taken from the settings.
                             clientWrite(
                                 ctx,
                                 "INSERT INTO shcontabil.tbvinculorecurso (idvinculorecurso, "
                                 "cdanoexercicio, cdvinculorecurso, nmvinculorecurso, "
                                 "cdvinculorecursopadrao, idusuariolog) VALUES ((select "
                                 "coalesce(max(idvinculorecurso)+1,1) from "
                                 "shcontabil.tbvinculorecurso), $1, $2, $3, $4, 1)",
                                 {ctx.settings.ano, row["cdvinculorecurso"],
                                  UpperCp1252(row["nmvinculorecurso"]), row["cdvinculorecurso"]});
                             // The write is all this lookup is for, so it has no value to hand on;
                             // its failure flag is left unnamed and is never raised here.
                             return std::nullopt;
                         };
                     }};
}

}  // namespace orvane::entities::expense
