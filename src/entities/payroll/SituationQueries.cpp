// Source texts of the employees' situations. The history reads take the latest change up to
// the month: in the month's year no later than the month, or in an earlier year.
#include "entities/payroll/SituationQueries.h"

#include "entities/payroll/PayrollParts.h"
#include "entities/persons/UniCadPessoa.h"

namespace orvane::entities {
namespace {

// The latest row of an IPM contract's history table, as of the payment's month.
std::string ipmLatest(const std::string& table, const std::string& column,
                      const std::string& start) {
    // The sub-select reads p, the payment alias inside ipmSituations, so it works only where that
    // alias is in scope. It needs no date limit of its own because odomesano must equal the
    // payment's; the latest start date then wins. A contract without history gives NULL, and the
    // payment row stays.
    return "(SELECT h." + column + " FROM " + table +
           " h WHERE h.clicodigo = p.clicodigo AND h.odomesano = p.odomesano AND h.fcncodigo = "
           "p.fcncodigo AND h.funcontrato = p.funcontrato ORDER BY h." +
           start + " DESC LIMIT 1)";
}

// Up to the configured month of the configured year, on a date column (SQL Anywhere and
// Firebird spell the parts differently).
std::string sapoUpTo(const run::RunSettings& s, const std::string& date) {
    // With year 2024 and month 3, a change in March 2024 passes by the first branch and one in
    // December 2023 by the second, while April 2024 fails both. The outer parentheses keep the OR
    // from escaping the conditions on entity and employee that callers put before it.
    return "  ( " + std::string("    ( ") + "      year(" + date + ") = " + s.ano + " AND  " +
           "      month(" + date + ") <= " + s.mes + "  " + "    )  " + "    OR " + "    ( " +
           "      year(" + date + ") < " + s.ano + " " + "    )   " + "  )   ";
}

// The same test as sapoUpTo, but this text opens with its own AND, so callers append it straight
// after their last condition. Adding another AND at the call would break the statement.
std::string equiplanoUpTo(const run::RunSettings& s, const std::string& date) {
    return " AND ( " + std::string("    ( ") + "      EXTRACT(YEAR FROM " + date + ") = " + s.ano +
           " AND  " + "      EXTRACT(MONTH FROM " + date + ") <= " + s.mes + "    ) " +
           "    OR ( " + "      EXTRACT(YEAR FROM " + date + ") < " + s.ano + "    ) " + "  ) ";
}

// e-Pública: the history row of the employee with the latest change date up to the reference
// month of the calculation.
std::string publicaLatest(const std::string& table, const std::string& alias,
                          const std::string& date) {
    // The limit is the month of each calculation row, not the configured month, so a read covering
    // several months gives each one the state it had then. The alias x belongs to the MAX
    // sub-select below and cal to the outer query.
    const std::string upTo = "(YEAR(x." + date + ") = YEAR(cal.perref) AND MONTH(x." + date +
                             ") <= MONTH(cal.perref)) OR YEAR(x." + date + ") < YEAR(cal.perref)";
    // An employee is identified by numemp, tipcol and numcad together, so both the join and the
    // sub-select compare all three. The LEFT JOIN keeps an employee without history, with NULL
    // columns. The parentheses around the limit stop its OR from admitting other employees' rows.
    return " LEFT JOIN   " + table + " " + alias + " ON   " + alias + ".numemp = fun.numemp AND " +
           alias + ".tipcol = fun.tipcol AND " + alias + ".numcad = fun.numcad AND " + alias + "." +
           date + " = (SELECT MAX(x." + date + ") FROM " + table +
           " x WHERE x.numemp = fun.numemp AND x.tipcol = fun.tipcol AND x.numcad = fun.numcad "
           "AND (" +
           upTo + "))";
}

}  // namespace

// One query returns the whole situation: the derived table pag picks the allocation, position and
// workplace ids for each payment, and the outer joins then turn those ids into names. The regime
// does not come from a history table but from the contract row of the same month.
std::string ipmSituations(const run::RunSettings& s) {
    // Periods are compared as yyyymm, so month 3 of 2024 gives 202403 and the upper bound is
    // 202412. Without the padding the start would be 20243, which is below every six-digit period
    // and would let earlier years in.
    const std::string from = s.ano + twoDigitMonth(s.mes);
    // The GROUP BY lists all 29 output positions and so removes repeated rows; a column added to
    // the select must be added there as well. The period is cut back into its parts, 202403 giving
    // 2024 and 03. In the last CASE, ELSE 'D' also takes a payment whose contract row is not
    // found, since its funsituacao is NULL.
    return "SELECT   SUBSTRING(cast(pag.odomesano as varchar),1,4) AS cdanoexercicio,   "
           "SUBSTRING(cast(pag.odomesano as varchar),5,2) AS cdmesreferencia,   pag.clicodigo AS "
           "cdunidadegestorafolha,   pag.fcncodigo AS cdmatricula,   "
           "coalesce(pag.funcontrato,0) AS cdcontrato,   CASE WHEN uni.unitipopessoa = 1 THEN "
           "'F' ELSE 'J' END AS fltipo,   uni.unicpfcnpj AS cdcpfcnpj,   uni.unirgie AS "
           "cdrginscricao,   uni.uninomerazao AS nmpessoa,   tl.tplnome||' '||lg.lognome AS "
           "dsendereco,   ue.unenumero AS dsnumero,   ue.unecomplemento AS dscomplemento,   "
           "ba.bainome AS nmbairro,   " +
           ipmPostalCode("ue.cplcep") +
           " AS cdcep,   ci.cidnome AS nmcidade,   es.estsigla AS flsigla,   ccu.cnccodigo AS "
           "cdlotacao,   ccu.cncclassif AS cdmascara,   ccu.cncdescricao AS nmlotacao,   "
           "car.carcodigo AS cdcargo,   car.cardescricao AS nmcargo,   car.cartipocargo AS "
           "fltipocargo,   car.carvagas AS nrvagas,   car.caratribuicoes AS dsatribuicao,   "
           "reg.regcodigo AS cdregime,   reg.regdescricao AS nmregime,   loc.cltcodigo AS "
           "cdlocaltrabalho,   loc.cltdescricao AS nmlocaltrabalho,   CASE WHEN fct.funsituacao "
           "= 1 THEN 'T' WHEN fct.funsituacao = 2 THEN 'A' ELSE 'D' END AS flsituacao FROM   "
           "(SELECT p.clicodigo, p.odomesano, p.fcncodigo, p.funcontrato, " +
           ipmLatest("wfp.tbfuncentrocusto", "cnccodigo", "fccdatainicio") + " AS cnccodigo, " +
           ipmLatest("wfp.tbfuncargo", "carcodigo", "fcadatainicio") + " AS carcodigo, " +
           ipmLatest("wfp.tbfunlocais", "cltcodigo", "flcdatainicio") +
           " AS cltcodigo FROM wfp.tbpagamento p WHERE p.odomesano >= " + from +
           " AND p.odomesano <= " + s.ano +
           "12) pag LEFT JOIN   wfp.tbfuncionario fun ON   fun.clicodigo = pag.clicodigo AND   "
           "fun.odomesano = pag.odomesano AND   fun.fcncodigo = pag.fcncodigo LEFT JOIN   "
           "wun.tbunico uni ON   uni.unicodigo = fun.unicodigo LEFT JOIN   wun.tbunicoendereco "
           "ue ON   ue.unicodigo = uni.unicodigo LEFT JOIN   wun.tblogradouro lg ON   "
           "lg.logcodigo = ue.logcodigo LEFT JOIN   wun.tbtipolograd tl ON   tl.tplcodigo = "
           "lg.tplcodigo LEFT JOIN   wun.tbbairro ba ON   ba.baicodigo = ue.baicodigo LEFT JOIN   "
           "wun.tbcidade ci ON   ci.cidcodigo = ue.cidcodigo LEFT JOIN   wun.tbestado es ON   "
           "es.estcodigo = ci.estcodigo LEFT JOIN   wfp.tbfuncontrato fct ON   fct.clicodigo = "
           "pag.clicodigo AND   fct.odomesano = pag.odomesano AND   fct.fcncodigo = "
           "pag.fcncodigo AND   fct.funcontrato = pag.funcontrato LEFT JOIN   wun.tbcencus ccu "
           "ON   ccu.cnccodigo = pag.cnccodigo LEFT JOIN   wfp.tbcargo car ON   car.clicodigo = "
           "pag.clicodigo AND   car.odomesano = pag.odomesano AND   car.carcodigo = "
           "pag.carcodigo LEFT JOIN   wfp.tbregime reg ON   reg.clicodigo = pag.clicodigo AND   "
           "reg.odomesano = pag.odomesano AND   reg.regcodigo = fct.regcodigo LEFT JOIN   "
           "wfp.tblocais loc ON   loc.clicodigo = pag.clicodigo AND   loc.odomesano = "
           "pag.odomesano AND   loc.cltcodigo = pag.cltcodigo GROUP BY   1, 2, 3, 4, 5, 6, 7, 8, "
           "9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29 "
           "ORDER BY   1, 2, 3, 4, 5 ";
}

// Reads the person and address of each employee with movements in the month. Allocation, position,
// regime, workplace and situation are left to the five queries below, which are run for one entity
// and employee at a time.
std::string sapoSituations(const run::RunSettings& s) {
    // The document 12345678901 comes out as 123.456.789-01 and the postal code 88000123 as
    // 88000-123, the street's code being preferred to the address's. The address kind 'P' is
    // tested in the join and not in the WHERE, so a person without such an address is still
    // returned. The GROUP BY merges the several movements an employee can have in a month and must
    // name each source column the select uses.
    return "SELECT    year(mov.i_competencias) AS cdanoexercicio,   month(mov.i_competencias) AS "
           "cdmesreferencia,   mov.i_entidades AS cdunidadegestorafolha,   mov.i_funcionarios AS "
           "cdmatricula,   1 AS cdcontrato,   'F' AS fltipo,   "
           "substr(pfi.cpf,1,3)||'.'||substr(pfi.cpf,4,3)||'.'||substr(pfi.cpf,7,3)||'-'||"
           "substr(pfi.cpf,10,2) AS cdcpfcnpj,   pfi.rg AS cdrginscricao,   pes.nome AS "
           "nmpessoa,   rua.nome AS dsendereco,   pen.numero AS dsnumero,   pen.complemento AS "
           "dscomplemento,   bai.nome AS nmbairro,   "
           "substr(coalesce(rua.cep,pen.cep),1,5)||'-'||substr(coalesce(rua.cep,pen.cep),6,3) AS "
           "cdcep,   cid.nome AS nmcidade,   est.uf AS flsigla FROM    bethadba.movimentos mov "
           "LEFT JOIN   bethadba.funcionarios fun ON   fun.i_entidades = mov.i_entidades AND    "
           "fun.i_funcionarios = mov.i_funcionarios LEFT JOIN   bethadba.pessoas pes ON   "
           "pes.i_pessoas = fun.i_pessoas LEFT JOIN   bethadba.pessoas_fisicas pfi ON   "
           "pfi.i_pessoas = pes.i_pessoas LEFT JOIN   bethadba.pessoas_enderecos pen ON   "
           "pen.i_pessoas = pes.i_pessoas AND    pen.tipo_endereco = 'P' LEFT JOIN   "
           "bethadba.ruas rua ON   rua.i_ruas = pen.i_ruas LEFT JOIN   bethadba.bairros bai ON   "
           "bai.i_bairros = pen.i_bairros LEFT JOIN   bethadba.cidades cid ON   cid.i_cidades = "
           "pen.i_cidades LEFT JOIN   bethadba.estados est ON   est.i_estados = cid.i_estados "
           "WHERE   year(mov.i_competencias) = " +
           s.ano + " AND  " + "  month(mov.i_competencias) >= " + s.mes +
           " GROUP BY   mov.i_competencias,   mov.i_entidades,   mov.i_funcionarios,   pfi.cpf,   "
           "pfi.rg,   pes.nome,   rua.nome,   pen.numero,   pen.complemento,   bai.nome,   "
           "rua.cep,   pen.cep,   cid.nome,   est.uf ORDER BY   mov.i_competencias,   "
           "mov.i_entidades ";
}

std::string sapoAllocation(const run::RunSettings& s) {
    // The two placeholders take the entity and then the employee, the same order as in the other
    // queries for one employee. The descending order makes TOP 1 the latest change. Because the
    // join is an inner one, a history row whose organogram is not found is passed over and the
    // next latest is taken. The organogram id serves as both code and mask.
    return "SELECT   TOP 1   org.i_organogramas AS cdlotacao,   org.i_organogramas AS cdmascara,   "
           "org.descricao AS nmlotacao FROM    bethadba.hist_funcionarios hlo INNER JOIN   "
           "bethadba.organogramas org ON   org.i_config_organ = hlo.i_config_organ AND    "
           "org.i_organogramas = hlo.i_organogramas   WHERE   hlo.i_entidades = ? AND   "
           "hlo.i_funcionarios = ? AND  " +
           sapoUpTo(s, "hlo.dt_alteracoes") + "ORDER BY   hlo.dt_alteracoes DESC ";
}

std::string sapoPosition(const run::RunSettings& s) {
    // The position itself must exist, but its kind and its complement are optional joins: without
    // a kind the type falls to 'OUT', and without a complement the vacancies and duties are NULL.
    // Turning those into inner joins would make TOP 1 slip back to an older position.
    return "SELECT   top 1   car.i_cargos AS cdcargo,   car.nome AS nmcargo,   CASE      WHEN "
           "tca.codigo_tce = 1 THEN 'EFE'      WHEN tca.codigo_tce = 2 THEN 'COM'      WHEN "
           "tca.codigo_tce = 3 THEN 'EMP'      WHEN tca.codigo_tce = 4 THEN 'TMP'      ELSE 'OUT' "
           "   END AS fltipocargo,   cco.qtd_vagas AS nrvagas,   cco.atividades AS dsatribuicao   "
           "FROM    bethadba.hist_cargos hca INNER JOIN   bethadba.cargos car ON   "
           "car.i_entidades = hca.i_entidades AND    car.i_cargos = hca.i_cargos   LEFT JOIN   "
           "bethadba.tipos_cargos tca ON   tca.i_tipos_cargos = car.i_tipos_cargos     LEFT "
           "JOIN   bethadba.cargos_compl cco ON   cco.i_entidades = car.i_entidades AND    "
           "cco.i_cargos = car.i_cargos WHERE   hca.i_entidades = ? AND   hca.i_funcionarios = ? "
           "AND  " +
           sapoUpTo(s, "hca.dt_alteracoes") + "ORDER BY   hca.dt_alteracoes DESC ";
}

std::string sapoRegime(const run::RunSettings& s) {
    // Reads the same history table as sapoAllocation but joins it to the regimes, so each query
    // settles on its own latest row. If the newest row has an organogram that is not found, the
    // regime can still come from that row while the allocation comes from an older one.
    return "SELECT   TOP 1   hfu.i_vinculos AS cdregime,   vin.descricao AS nmregime FROM    "
           "bethadba.hist_funcionarios hfu INNER JOIN   bethadba.vinculos vin ON   vin.i_vinculos "
           "= hfu.i_vinculos WHERE   hfu.i_entidades = ? AND   hfu.i_funcionarios = ? AND  " +
           sapoUpTo(s, "hfu.dt_alteracoes") + "ORDER BY   hfu.dt_alteracoes DESC ";
}

std::string sapoWorkplace(const run::RunSettings& s) {
    // Here the start date of the stay orders the rows and limits them to the month. A workplace is
    // matched by entity and id together. An employee with no stay begun by then gives no row.
    return "SELECT   TOP 1   ltr.i_locais_trab AS cdlocaltrabalho,   ltr.nome as nmlocaltrabalho "
           "FROM    bethadba.locais_mov lmv INNER JOIN   bethadba.locais_trab ltr ON   "
           "ltr.i_entidades = lmv.i_entidades AND    ltr.i_locais_trab = lmv.i_locais_trab WHERE "
           "  lmv.i_entidades = ? AND   lmv.i_funcionarios = ? AND  " +
           sapoUpTo(s, "lmv.dt_inicial") + "ORDER BY   lmv.dt_inicial DESC ";
}

// The leave's last day is compared with the configured month as a year and month together,
// so a leave ending in a later year counts whatever its calendar month.
std::string sapoSituation(const run::RunSettings& s) {
    // The branches are tested in order, so types 7 and 8 give 'D' whatever their last day. For
    // year 2024 and month 3 the limit is 202403: another leave ending in February 2024 counts as
    // 202402 and gives 'T', one ending in March gives 'A'. The month must be padded, since 20243
    // would be below every yyyymm value and finished leaves would count as 'A'. An employee with
    // no leave begun by the month gives no row at all, not 'T'.
    return "SELECT   TOP 1    CASE     WHEN afa.i_tipos_afast IN(7,8) THEN 'D'     WHEN "
           "afa.i_tipos_afast NOT IN(7,8) AND year(afa.dt_ultimo_dia) * 100 + "
           "month(afa.dt_ultimo_dia) >= " +
           s.ano + twoDigitMonth(s.mes) + " THEN 'A' " + "    ELSE 'T' " + "  END AS flsituacao " +
           "FROM  " + "  bethadba.afastamentos afa " + "WHERE " +
           "  afa.i_entidades = ? AND   afa.i_funcionarios = ? AND  " +
           sapoUpTo(s, "afa.dt_afastamento") + "ORDER BY   afa.dt_afastamento DESC ";
}

// Starts from the calculations of the month and follows them to their employees, then attaches the
// history rows valid at each calculation. Everything comes back in one statement, with no query
// per employee.
std::string publicaSituations(const run::RunSettings& s) {
    // Pads the number on the left to eleven digits before it is cut up: 1234567890 becomes
    // 01234567890 and then 012.345.678-90. Unpadded, each group would be shifted by one digit.
    const std::string cpf = "RIGHT(CONCAT('00000000000', fun.numcpf), 11)";
    // The order of the CASE matters: a nonzero tipapo gives 'P' before any leave is looked at, and
    // staatu 2 gives 'T' even with a cause in caudem, while staatu 1 gives 'A' with caudem 0 and
    // 'D' otherwise. Leaves are limited by the full date perref, the other histories by its month.
    // The outer WHERE drops rows without a position, and its GROUP BY merges repeats; dtpagamento
    // is part of it, so calculations with different reference dates stay apart.
    return "SELECT   cdanoexercicio,   cdmesreferencia,   cdunidadegestorafolha,   cdcpf,   "
           "cdmatricula,   cdcontrato,   nmpessoa,   cdlotacao,   nmlotacao,   cdmascara,   "
           "cdcargo,   nmcargo,   cdregime,   nmregime,   flsituacao,   dtpagamento FROM (SELECT "
           "  YEAR(cal.perref) AS cdanoexercicio,   MONTH(cal.perref) AS cdmesreferencia,   "
           "cal.numemp AS cdunidadegestorafolha,   CONCAT(SUBSTRING(" +
           cpf + ", 1, 3), '.', SUBSTRING(" + cpf + ", 4, 3), '.', SUBSTRING(" + cpf +
           ", 7, 3), '-', SUBSTRING(" + cpf +
           ", 10, 2)) AS cdcpf,   fun.numcad AS cdmatricula,   fun.tipcol AS cdcontrato,   "
           "fun.nomfun AS nmpessoa,   hlo.numloc AS cdlotacao,   orn.nomloc AS nmlotacao,   "
           "hie.codloc AS cdmascara,   hca.codcar AS cdcargo,   car.titcar AS nmcargo,   "
           "hvi.codvin AS cdregime,   vin.desvin AS nmregime,   CASE     WHEN fun.tipapo <> 0 "
           "THEN 'P'     WHEN afa.numcad IS NULL THEN 'T'     WHEN afa.staatu = 2 THEN 'T'     "
           "WHEN afa.staatu IS NULL AND COALESCE(afa.caudem,0) = 0 THEN 'T'     WHEN afa.staatu "
           "= 1 AND COALESCE(afa.caudem,0) = 0 THEN 'A'     WHEN afa.caudem <> 0 THEN 'D'     "
           "ELSE 'T'   END AS flsituacao,   cal.perref AS dtpagamento FROM   r044cal cal LEFT "
           "JOIN   r046ver inf ON   inf.numemp = cal.numemp AND    inf.codcal = cal.codcal LEFT "
           "JOIN   r034fun fun ON   fun.numemp = inf.numemp AND    fun.numcad = inf.numcad" +
           publicaLatest("r038hlo", "hlo", "datalt") +
           " LEFT JOIN   r016orn orn ON   orn.taborg = hlo.taborg AND    orn.numloc = hlo.numloc "
           "LEFT JOIN   r016hie hie ON   hie.taborg = hlo.taborg AND    hie.numloc = hlo.numloc" +
           publicaLatest("r038hca", "hca", "datalt") +
           " LEFT JOIN   r024car car ON   car.estcar = hca.estcar AND    car.codcar = hca.codcar" +
           publicaLatest("R038HVI", "hvi", "datalt") +
           " LEFT JOIN   R022VIN vin ON   vin.codvin = hvi.codvin LEFT JOIN   r038afa afa ON   "
           "afa.numemp = fun.numemp AND    afa.tipcol = fun.tipcol AND    afa.numcad = fun.numcad "
           "AND    afa.datafa = (SELECT MAX(x.datafa) FROM r038afa x WHERE x.numemp = fun.numemp "
           "AND x.tipcol = fun.tipcol AND x.numcad = fun.numcad AND x.datafa <= cal.perref) "
           "WHERE   fun.numcad IS NOT NULL AND   YEAR(cal.perref) = " +
           s.ano + "    AND MONTH(cal.perref) >= " + s.mes + ") AS fl " + "WHERE " +
           "  cdcargo IS NOT NULL GROUP BY   cdanoexercicio,   cdmesreferencia,   "
           "cdunidadegestorafolha,   cdcpf,   cdmatricula,   cdcontrato,   nmpessoa,   cdlotacao, "
           "  nmlotacao,   cdmascara,   cdcargo,   nmcargo,   cdregime,   nmregime,   flsituacao, "
           "  dtpagamento ORDER BY   1, 2, 3, 7 ";
}

// Returns IDPESSOAPUBLICA next to the registration because the three queries below take it as
// their placeholder.
std::string equiplanoSituations(const run::RunSettings& s) {
    // All joins are inner, so a calculation whose competence or person is not found yields
    // nothing. There is no grouping: an employee comes back once for each calculation row, and a
    // caller has to expect repeats within a month. The contract is always 0.
    return "SELECT   COM.NRANOCOMPETENCIA AS CDANOEXERCICIO,    COM.NRMESCOMPETENCIA AS "
           "CDMESREFERENCIA,    PSP.CODENTIDADE AS CDUNIDADEGESTORAFOLHA,    PSP.IDPESSOAPUBLICA "
           "AS IDPESSOAPUBLICA,    PES.NOME AS NMPESSOA,    substring(PSF.CPF from 1 for "
           "3)||'.'||substring(PSF.CPF from 4 for 3)||'.'||substring(PSF.CPF from 7 for "
           "3)||'-'||substring(PSF.CPF from 10 for 2) AS CDCPF,    PSP.MATRICULA AS CDMATRICULA, "
           "   0 AS CDCONTRATO  FROM   SRH_CALCULO CAL  INNER JOIN   SRH_COMPETENCIA COM ON   "
           "COM.IDCOMPETENCIA = CAL.IDCOMPETENCIA   INNER JOIN   SRH_PESSOAPUBLICA PSP ON   "
           "PSP.IDPESSOAPUBLICA = CAL.IDPESSOAPUBLICA  INNER JOIN   PESSOAFISICA PSF ON   "
           "PSF.CODPESSOA = PSP.CODPESSOAFISICA INNER JOIN   PESSOA PES ON   PES.CODPESSOA = "
           "PSP.CODPESSOAFISICA WHERE   COM.NRANOCOMPETENCIA = " +
           s.ano + " AND  " + "  COM.NRMESCOMPETENCIA >= " + s.mes + " ";
}

// The position and the regime its kind stands for (the six fixed regimes, in their order).
std::string equiplanoPosition(const run::RunSettings& s) {
    // Both CASEs read the same kind and have to change together: 'CONSELHEIRO' gives 'CON' and
    // regime 4, and a kind outside the list gives 'OUT' and 6. The latest change up to the month
    // decides which position is read.
    return "SELECT   FIRST 1   CGO.IDSRHCARGO AS CDCARGO,   CGO.NMCARGO AS NMCARGO,   CASE "
           "CGO.TPCARGO     WHEN 'AGENTE_POLITICO' THEN 'AGP'     WHEN "
           "'CARGO_PROVIMENTO_COMISSAO' THEN 'COM'     WHEN 'CARGO_PROVIMENTO_EFETIVO' THEN "
           "'EFE'     WHEN 'CONSELHEIRO' THEN 'CON'     WHEN 'EMPREGO_PUBLICO' THEN 'EMP'     "
           "ELSE 'OUT'   END AS FLTIPOCARGO,   CGO.NRVAGAS AS NRVAGAS,   CASE CGO.TPCARGO     "
           "WHEN 'AGENTE_POLITICO' THEN 1     WHEN 'CARGO_PROVIMENTO_COMISSAO' THEN 2     WHEN "
           "'CARGO_PROVIMENTO_EFETIVO' THEN 3     WHEN 'CONSELHEIRO' THEN 4     WHEN "
           "'EMPREGO_PUBLICO' THEN 5     ELSE 6   END AS CDREGIME FROM   SRH_PESSOAPUBLICACARGO "
           "PCG INNER JOIN   SRH_CARGO CGO ON   CGO.IDSRHCARGO = PCG.IDSRHCARGO WHERE   "
           "PCG.IDPESSOAPUBLICA = ?" +
           equiplanoUpTo(s, "PCG.DTALTERACAOCARGO") + "ORDER BY   PCG.DTALTERACAOCARGO DESC ";
}

std::string equiplanoAllocation(const run::RunSettings& s) {
    // The history row leads to the place of work and from there to LOCAL, which holds the code and
    // name. Both joins are inner, so a row with a broken link is skipped in favour of an older
    // one. The code is returned as the mask too.
    return "SELECT   FIRST 1   LOC.CODLOCAL AS CDLOTACAO,   LOC.CODLOCAL AS CDMASCARA,   "
           "LOC.NOME AS NMLOTACAO FROM   SRH_PPLOCALEXERCICIO PLC INNER JOIN   "
           "SCP55_LOCALEXERCICIO LCE ON   LCE.IDLOCALEXERCICIO = PLC.IDLOCALEXERCICIO INNER JOIN "
           "  LOCAL LOC ON   LOC.CODLOCAL = LCE.CODLOCAL WHERE   PLC.IDPESSOAPUBLICA = ?" +
           equiplanoUpTo(s, "PLC.DTALTERACAO") + "ORDER BY   PLC.DTALTERACAO DESC ";
}

std::string equiplanoSituation(const run::RunSettings& s) {
    // Each half of the union has its own placeholder, so the same employee id must be bound twice.
    // Terminations are marked 'D' and leaves 'A'; no branch gives 'T', and an employee with
    // neither returns no row.
    return "SELECT    FIRST 1   ST.DTMOVIMENTO,    ST.FLTIPOMOVIMENTO FROM (      SELECT     "
           "FIRST 1     RES.DTRESCISAO AS DTMOVIMENTO,     'D' AS FLTIPOMOVIMENTO   FROM     "
           "SRH_RESCISAO RES   WHERE     IDPESSOAPUBLICA = ?" +
           equiplanoUpTo(s, "RES.DTRESCISAO") + "  UNION ALL   " +
           "   SELECT     FIRST 1     AFA.DTFINALAFASTAMENTO AS DTMOVIMENTO,     'A' AS "
           "FLTIPOMOVIMENTO   FROM     SRH_AFASTAMENTO AFA   WHERE     IDPESSOAPUBLICA = ?" +
           equiplanoUpTo(s, "AFA.DTFINALAFASTAMENTO") + ") AS ST ";
}

}  // namespace orvane::entities
