#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, starts a private
# PostgreSQL, creates the central and client databases and an IPM sample source, configures an
# installation in .run/demo with the program's own settings command line, runs a headless sync
# and shows the log, the per-item summary and the rows now in the client database.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)

bash scripts/install-deps.sh
generator=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" >/dev/null
cmake --build build --parallel "${ORVANE_BUILD_JOBS:-2}" --target OrvaneV2

export ORVANE_PORT_BASE=${ORVANE_DEMO_PORT_BASE:-25900}
export ORVANE_RUN_DIR=${ORVANE_DEMO_RUN_DIR:-/tmp/orvane-demo-$ORVANE_PORT_BASE}
trap 'bash "$ROOT/scripts/services.sh" stop >/dev/null' EXIT
env_file=$(bash scripts/services.sh start pg | tail -n 1)
# shellcheck disable=SC1090
source "$env_file"

psql_as() {  # database, psql arguments...
  local db=$1; shift
  PGPASSWORD=$ORVANE_TEST_PG_PASSWORD psql -X -q -v ON_ERROR_STOP=1 -h "$ORVANE_TEST_PG_HOST" \
    -p "$ORVANE_TEST_PG_PORT" -U "$ORVANE_TEST_PG_USER" -d "$db" "$@"
}
echo "== Databases: dbzentro (central), dbcliente_cerrito (client), ipm_cerrito (IPM source)"
for db in dbzentro dbcliente_cerrito ipm_cerrito; do
  psql_as postgres -c "DROP DATABASE IF EXISTS $db" -c "CREATE DATABASE $db TEMPLATE template0 ENCODING 'UTF8'"
done
psql_as dbzentro -f schema/central.sql
psql_as dbzentro -v clientdb=dbcliente_cerrito -f scripts/demo/central-sample.sql
psql_as dbcliente_cerrito -f schema/client.sql
psql_as ipm_cerrito -f scripts/demo/ipm-sample.sql
psql_as ipm_cerrito -f scripts/demo/ipm-payables.sql && psql_as dbzentro -f scripts/demo/central-payables.sql
psql_as ipm_cerrito -f scripts/demo/ipm-revenue_budget.sql
psql_as ipm_cerrito -f scripts/demo/ipm-accounting.sql && psql_as dbzentro -f scripts/demo/central-accounting.sql
psql_as dbcliente_cerrito -f scripts/demo/client-sample.sql
psql_as ipm_cerrito -f scripts/demo/ipm-expense_changes.sql && psql_as dbzentro -f scripts/demo/central-expense.sql
psql_as ipm_cerrito -f scripts/demo/ipm-payroll.sql && psql_as dbzentro -f scripts/demo/central-payroll.sql
psql_as ipm_cerrito -f scripts/demo/ipm-public_works.sql && psql_as dbzentro -f scripts/demo/central-public_works.sql
psql_as ipm_cerrito -f scripts/demo/ipm-physical_goals.sql && psql_as dbzentro -f scripts/demo/central-physical_goals.sql
psql_as ipm_cerrito -f scripts/demo/ipm-funded_debt.sql && psql_as dbzentro -f scripts/demo/central-funded_debt.sql
psql_as ipm_cerrito -f scripts/demo/ipm-legal_texts.sql && psql_as dbzentro -f scripts/demo/central-legal_texts.sql
psql_as ipm_cerrito -f scripts/demo/ipm-procurement.sql && psql_as dbzentro -f scripts/demo/central-procurement.sql

echo "== Installation in .run/demo"
DEMO=$ROOT/.run/demo
rm -rf "$DEMO"; mkdir -p "$DEMO"
# The installer's file: datacenter and mail account (no mail is sent in the demo).
umask 077
cat > "$DEMO/Deploy.ini" <<INI
[DEPLOY]
DATACENTER_HOST=$ORVANE_TEST_PG_HOST
DATACENTER_PASSWORD=$ORVANE_TEST_PG_PASSWORD
MAIL_SERVER=127.0.0.1
MAIL_SENDER=sincronizador@example.org
MAIL_PASSWORD=unused
MAIL_RECIPIENTS=suporte@example.org
INI
set_key() { ./build/src/OrvaneV2 --config-dir "$DEMO" --set "$@"; }
set_key CONFIGURACOES CODIGOCLIENTE 77
set_key CONFIGURACOES NOMECLIENTE "São José do Cerrito"
set_key CONFIGURACOES ANO_SINCRONIZACAO_CONTABIL 2026
set_key CONFIGURACOES MES_SINCRONIZACAO_CONTABIL 1
set_key CONFIGURACOES ID_EMPRESA 2
set_key CONFIGURACOES FL_ESTADO SC
set_key CONFIGURACOES FL_ITEM_SINCRONIZACAO A
set_key CONFIGURACOES PRE_FILTRO_REGISTRO N
set_key "CONEXAO DESTINO" BANCO postgresql
set_key "CONEXAO DESTINO" HOST "$ORVANE_TEST_PG_HOST"
set_key "CONEXAO DESTINO" PORTA "$ORVANE_TEST_PG_PORT"
set_key "CONEXAO DESTINO" DATABASEZENTRO dbzentro
set_key "CONEXAO DESTINO" DATABASECLIENTE dbcliente_cerrito
set_key "CONEXAO DESTINO" USUARIO "$ORVANE_TEST_PG_USER"
set_key "CONEXAO ORIGEM" BANCO postgresql
set_key "CONEXAO ORIGEM" HOST "$ORVANE_TEST_PG_HOST"
set_key "CONEXAO ORIGEM" PORTA "$ORVANE_TEST_PG_PORT"
set_key "CONEXAO ORIGEM" DATABASE ipm_cerrito
set_key "CONEXAO ORIGEM" USUARIO "$ORVANE_TEST_PG_USER"
printf '%s\n' "$ORVANE_TEST_PG_PASSWORD" | set_key "CONEXAO ORIGEM" SENHA -
set_key EMAIL FL_ENVIA_EMAIL N
echo "Config.ini (connection sections enciphered; passwords left out here):"
sed "s/\r$//" "$DEMO/Config.ini" | grep -v "SENHA=" | sed "s/^/  /"

echo; echo "== OrvaneV2 --sync"
status=0
./build/src/OrvaneV2 --config-dir "$DEMO" --sync || status=$?

echo; echo "== LogExecucao.log"
iconv -f WINDOWS-1252 -t UTF-8 "$DEMO/LogExecucao.log" | sed 's/\r$//; s/^/  /'
echo; echo "== LogExecucao.resumo"
sed 's/^/  /' "$DEMO/LogExecucao.resumo"
echo; echo "== Client database: rows per table"
psql_as dbcliente_cerrito -c "
  SELECT 'tbunidadegestora' AS tabela, count(*) AS linhas FROM shcontabil.tbunidadegestora
  UNION ALL SELECT 'tbvinculorecurso', count(*) FROM shcontabil.tbvinculorecurso
  UNION ALL SELECT 'tbplanoreceita', count(*) FROM shcontabil.tbplanoreceita
  UNION ALL SELECT 'tborgao', count(*) FROM shcontabil.tborgao
  UNION ALL SELECT 'tbunidade', count(*) FROM shcontabil.tbunidade
  UNION ALL SELECT 'tbfuncao', count(*) FROM shcontabil.tbfuncao
  UNION ALL SELECT 'tbsubfuncao', count(*) FROM shcontabil.tbsubfuncao
  UNION ALL SELECT 'tbprograma', count(*) FROM shcontabil.tbprograma
  UNION ALL SELECT 'tbprojetoatividade', count(*) FROM shcontabil.tbprojetoatividade
  UNION ALL SELECT 'tbmetafisica', count(*) FROM shcontabil.tbmetafisica
  UNION ALL SELECT 'tbmetafisicaacao', count(*) FROM shcontabil.tbmetafisicaacao
  UNION ALL SELECT 'tbplanodespesa', count(*) FROM shcontabil.tbplanodespesa
  UNION ALL SELECT 'tbdespesa', count(*) FROM shcontabil.tbdespesa
  UNION ALL SELECT 'tbdespesaprevista', count(*) FROM shcontabil.tbdespesaprevista
  UNION ALL SELECT 'tbalteracaodespesa', count(*) FROM shcontabil.tbalteracaodespesa
  UNION ALL SELECT 'tbdespesaexecutada', count(*) FROM shcontabil.tbdespesaexecutada
  UNION ALL SELECT 'tbtextojuridico', count(*) FROM shglobal.tbtextojuridico
  UNION ALL SELECT 'tbalteracaoorcamentaria', count(*) FROM shcontabil.tbalteracaoorcamentaria
  UNION ALL SELECT 'tbitemalteracaoorcamentaria', count(*) FROM shcontabil.tbitemalteracaoorcamentaria
  UNION ALL SELECT 'tbobrapublica', count(*) FROM shsincronizacao.tbobrapublica
  UNION ALL SELECT 'tbdividafundada', count(*) FROM shcontabil.tbdividafundada
  UNION ALL SELECT 'tbdividafundadacontacontabil', count(*) FROM shcontabil.tbdividafundadacontacontabil"
echo "== shcontabil.tbunidadegestora"
psql_as dbcliente_cerrito -c "SELECT cdunidadegestora, nmunidadegestora, fltipounidadegestora FROM shcontabil.tbunidadegestora ORDER BY cdunidadegestora"
echo "== shcontabil.tborgao and tbunidade"
psql_as dbcliente_cerrito -c "SELECT og.cdanoexercicio, og.cdorgao, og.nmorgao, un.cdunidade, un.nmunidade FROM shcontabil.tborgao og LEFT JOIN shcontabil.tbunidade un ON un.idorgao = og.idorgao ORDER BY 2, 4"
echo "== Physical goals and the goals of the actions in the plan in force (shcontabil.tbmetafisicaacao)"
psql_as dbcliente_cerrito -c "SELECT cdmetafisica, dsmetafisica, dsunidademedida FROM shcontabil.tbmetafisica ORDER BY 1"
psql_as dbcliente_cerrito -c "SELECT vp.cdanoinicial || '-' || vp.cdanofinal AS ppa, ma.cdanoexercicio AS ano, og.cdorgao || '.' || un.cdunidade AS unidade, pg.cdprograma AS prg, pa.cdprojetoatividade AS acao, mf.cdmetafisica AS meta, ma.cdanoreferencia AS referencia, ma.vlmetafisica FROM shcontabil.tbmetafisicaacao ma LEFT JOIN shcontabil.tbvigenciappa vp ON vp.idvigenciappa = ma.idvigenciappa LEFT JOIN shcontabil.tbunidade un ON un.idunidade = ma.idunidade LEFT JOIN shcontabil.tborgao og ON og.idorgao = un.idorgao LEFT JOIN shcontabil.tbprograma pg ON pg.idprograma = ma.idprograma LEFT JOIN shcontabil.tbprojetoatividade pa ON pa.idprojetoatividade = ma.idprojetoatividade LEFT JOIN shcontabil.tbmetafisica mf ON mf.idmetafisica = ma.idmetafisica ORDER BY ma.idmetafisicaacao"
echo "== shcontabil.tbplanodespesa"
psql_as dbcliente_cerrito -c "SELECT cdanoexercicio, cdcontadespesa, nmcontadespesa, flrecebelancamento FROM shcontabil.tbplanodespesa ORDER BY cdcontadespesa"
echo "== Appropriations (shcontabil.vwdespesa) with their initial forecast"
psql_as dbcliente_cerrito -c "SELECT de.cdunidadegestora AS ug, de.cdorgao AS org, de.cdunidade AS und, de.cdfuncao AS fun, de.cdsubfuncao AS sub, de.cdprograma AS prg, de.cdprojetoatividade AS acao, de.cdcontadespesa, de.cdvinculorecurso AS vinc, (SELECT sum(vlprevisto) FROM shcontabil.tbdespesaprevista dp WHERE dp.iddespesa = de.iddespesa) AS vlprevisto FROM shcontabil.vwdespesa de ORDER BY de.iddespesa"
psql_as dbcliente_cerrito -c "SELECT count(*) AS dotacoes, count(*) FILTER (WHERE idunidadegestora IS NULL OR idorgao IS NULL OR idunidade IS NULL OR idfuncao IS NULL OR idsubfuncao IS NULL OR idprograma IS NULL OR idprojetoatividade IS NULL OR idplanodespesa IS NULL OR idvinculorecurso IS NULL) AS com_id_nulo, (SELECT count(*) FROM shcontabil.tbdespesaprevista WHERE iddespesa IS NULL) AS previsoes_sem_dotacao FROM shcontabil.tbdespesa"
echo "== Budget alteration acts with their laws and decrees, and their lines"
psql_as dbcliente_cerrito -c "SELECT ao.cdanoexercicio AS ano, ug.cdunidadegestora AS ug, ao.cdalteracao AS ato, ao.dtalteracao, ao.dsalteracao, tl.nrtextojuridico || '/' || tl.cdanotextojuridico AS lei, td.nrtextojuridico || '/' || td.cdanotextojuridico AS decreto FROM shcontabil.tbalteracaoorcamentaria ao LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = ao.idunidadegestora LEFT JOIN shglobal.tbtextojuridico tl ON tl.idtextojuridico = ao.idtextojuridicolei LEFT JOIN shglobal.tbtextojuridico td ON td.idtextojuridico = ao.idtextojuridicodecreto ORDER BY 2, 3" -c "SELECT ct.nmcategoriatextojuridico AS categoria, tj.nrtextojuridico AS numero, tj.cdanotextojuridico AS ano, tj.dttextojuridico, tj.dsementa FROM shglobal.tbtextojuridico tj JOIN shglobal.vwcategoriatextojuridico ct ON ct.idcategoriatextojuridico = tj.idcategoriatextojuridico ORDER BY 1, 2"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora AS ug, ao.cdalteracao AS ato, it.cdlote AS lote, it.cdsequencia AS seq, it.fltipocredito AS credito, it.fltipomovimento AS mov, it.fltipofonte AS fonte, de.cdorgao || '.' || de.cdunidade || '.' || de.cdprojetoatividade || '.' || de.cdcontadespesa || '.' || de.cdvinculorecurso AS dotacao, pr.cdcontareceita AS receita, vr.cdvinculorecurso AS vinculo, it.vlalteracao FROM shcontabil.tbitemalteracaoorcamentaria it JOIN shcontabil.tbalteracaoorcamentaria ao ON ao.idalteracaoorcamentaria = it.idalteracaoorcamentaria LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = ao.idunidadegestora LEFT JOIN shcontabil.vwdespesa de ON de.iddespesa = it.iddespesa LEFT JOIN shcontabil.tbplanoreceita pr ON pr.idplanoreceita = it.idplanoreceita LEFT JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = it.idvinculorecurso ORDER BY 1, 2, 3, 4"
echo "== Budget, changes and execution per appropriation (shcontabil.vworcamentoexecucaodespesa)"
psql_as dbcliente_cerrito -c "SELECT de.cdunidadegestora AS ug, de.cdorgao AS org, de.cdprojetoatividade AS acao, de.cdcontadespesa, de.cdvinculorecurso AS vinc, vw.vlprevisto, vw.vlalterado, vw.vlempenhado, vw.vlliquidado, vw.vlpago FROM shcontabil.vworcamentoexecucaodespesa vw JOIN shcontabil.vwdespesa de ON de.iddespesa = vw.iddespesa WHERE vw.vlalterado <> 0 OR vw.vlempenhado <> 0 ORDER BY 1, 2, 3, 4, 5"
echo "== Budgeted expense per body (shcontabil.vworcamentoexecucaodespesa)"
psql_as dbcliente_cerrito -c "SELECT og.cdorgao, og.nmorgao, sum(vw.vlprevisto) AS vlprevisto FROM shcontabil.vworcamentoexecucaodespesa vw JOIN shcontabil.tborgao og ON og.idorgao = vw.idorgao GROUP BY og.cdorgao, og.nmorgao ORDER BY og.cdorgao"
echo "== shcontabil.tbrestoapagar with creditors, and their movements"
psql_as dbcliente_cerrito -c "SELECT rp.cdanoresto, rp.nrresto, ug.cdunidadegestora AS ug, pe.nmpessoa, pe.cdcpfcnpj, rp.dsobjeto, rp.vloriginal, rp.vlcanceladoanterior, rp.vlliquidadoanterior, rp.vlpagoanterior FROM shcontabil.tbrestoapagar rp LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = rp.idunidadegestora LEFT JOIN shglobal.tbpessoa pe ON pe.idpessoa = rp.idpessoa ORDER BY 1, 2" -c "SELECT rp.cdanoresto, rp.nrresto, mr.cdmesmovimento AS mes, mr.vlnaoprocessadoliquidado, mr.vlnaoprocessadoliquidadoestorno, mr.vlnaoprocessadopago, mr.vlprocessadopago, mr.vlprocessadopagoestorno, mr.vlnaoprocessadocancelado, mr.vlprocessadocancelado FROM shcontabil.tbmovimentorestoapagar mr JOIN shcontabil.tbrestoapagar rp ON rp.idrestoapagar = mr.idrestoapagar ORDER BY 1, 2, 3"
echo "== shglobal.tbpessoa and tbcidade registered for the creditors"
psql_as dbcliente_cerrito -c "SELECT pe.idpessoa, pe.fltipo, pe.cdcpfcnpj, pe.nmpessoa, pe.dsendereco, pe.cdcep, ci.nmcidade, es.flsigla FROM shglobal.tbpessoa pe LEFT JOIN shglobal.tbcidade ci ON ci.idcidade = pe.idcidade LEFT JOIN shglobal.vwestado es ON es.idestado = ci.idestado ORDER BY 1"
echo "== shcontabil.vworcamentoexecucaoreceita: budget and collection by month per revenue account"
psql_as dbcliente_cerrito -c "SELECT cdcontareceita, vlorcado, vlarrecadadomes01 AS jan, vlarrecadadomes02 AS fev, vlarrecadadomes03 AS mar, vlarrecadado FROM shcontabil.vworcamentoexecucaoreceita WHERE cdanoexercicio = 2026 ORDER BY cdcontareceita"
echo "== Accounting: closed months, chart, balances and movements per month"
psql_as dbcliente_cerrito -c "SELECT f.cdanoexercicio, ug.cdunidadegestora, f.cdmesfechado, f.dtsincronizacao FROM shcontabil.tbfechamentomensal f LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = f.idunidadegestora ORDER BY 2"
psql_as dbcliente_cerrito -c "SELECT cdcontacontabil, nmcontacontabil, flindicadorsuperavit FROM shcontabil.tbplanocontabil ORDER BY 1"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora, pc.cdcontacontabil, s.cdmesreferencia, s.vlsaldo FROM shcontabil.tbsaldocontacontabil s LEFT JOIN shcontabil.tbplanocontabil pc ON pc.idplanocontabil = s.idplanocontabil LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = s.idunidadegestora ORDER BY 1, 3, 2"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora, pc.cdcontacontabil, vr.cdvinculorecurso, m.cdmesreferencia, m.vldebito, m.vlcredito FROM shcontabil.tbmovimentocontacontabil m LEFT JOIN shcontabil.tbplanocontabil pc ON pc.idplanocontabil = m.idplanocontabil LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = m.idunidadegestora LEFT JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = m.idvinculorecurso ORDER BY 1, 4, 2"
echo "== Availability (C cash) and DDO balances per managing unit, resource link and month"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora, vr.cdvinculorecurso, s.fltipo, s.cdmesreferencia, s.vlsaldo FROM shcontabil.tbsaldofinanceirovinculorecurso s LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = s.idunidadegestora LEFT JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = s.idvinculorecurso ORDER BY 1, 2, 3, 4"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora, vr.cdvinculorecurso, s.cdmesreferencia, s.vlsaldo FROM shcontabil.tbsaldoddovinculorecurso s LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = s.idunidadegestora LEFT JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = s.idvinculorecurso ORDER BY 1, 2, 3"
echo "== Payroll: units, employees' situations (shsincronizacao.mvsituacaoservidor) and monthly entries"
psql_as dbcliente_cerrito -c "SELECT cdunidadegestorafolha, nmunidadegestorafolha FROM shsincronizacao.tbunidadegestorafolha ORDER BY 1"
psql_as dbcliente_cerrito -c "SELECT cdanoexercicio AS ano, cdmesreferencia AS mes, cdunidadegestorafolha AS ug, cdmatricula, nmpessoa, nmcargo, nmlotacao, nmregime, nmlocaltrabalho, flsituacao FROM shsincronizacao.mvsituacaoservidor ORDER BY 2, 3, 4"
psql_as dbcliente_cerrito -c "SELECT f.cdmesreferencia AS mes, u.cdunidadegestorafolha AS ug, s.cdmatricula, e.cdevento, e.nmevento, e.fltipo, f.fltipofolha, f.cdreferencia, f.vllancamento FROM shsincronizacao.tbfolhamensal f LEFT JOIN shsincronizacao.tbservidor s ON s.idservidor = f.idservidor LEFT JOIN shsincronizacao.tbunidadegestorafolha u ON u.idunidadegestorafolha = s.idunidadegestorafolha LEFT JOIN shsincronizacao.tbevento e ON e.idevento = f.idevento ORDER BY 1, 2, 3, 4"
echo "== SIOPE: FUNDEB pay of the education professionals (shsiope.tbmovimentoprofissional)"
psql_as dbcliente_cerrito -c "SELECT m.cdanoexercicio AS ano, m.cdmesexecucao AS mes, p.nmprofissional, p.cdcpf, p.cdcontrato, l.nmlocaltrabalhoente, c.nmcategoriaentidade, m.cdcargahoraria, m.vlsalario, m.vlpagofundeb60, m.vlpagofundeb40, m.vltotal, m.idsegmentoatuacaosiope AS segmento FROM shsiope.tbmovimentoprofissional m LEFT JOIN shsiope.tbprofissional p ON p.idprofissional = m.idprofissional LEFT JOIN shsiope.tblocaltrabalhoente l ON l.idlocaltrabalhoente = m.idlocaltrabalhoente LEFT JOIN shsiope.tbcategoriaentidade c ON c.idcategoriaentidade = m.idcategoriaentidade ORDER BY 2, 3"
echo "== Public works (shsincronizacao.tbobrapublica)"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora AS ug, ob.cdanoobra || '/' || ob.cdobra AS obra, ob.dsobra, ob.dtinicio, ob.dstipoexecucao, ob.vlquantidade, ob.dsunidademedida, ob.vlobra, ob.dssituacao, ob.flvisivelapp FROM shsincronizacao.tbobrapublica ob LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = ob.idunidadegestora ORDER BY 1, 2" -c "SELECT ob.cdanoobra || '/' || ob.cdobra AS obra, ob.dsendereco, ob.dsnumero, ob.dsbairro, ob.cdcep, ob.nmcidade, ob.flsigla, ob.cdlatitude, ob.cdlongitude FROM shsincronizacao.tbobrapublica ob ORDER BY ob.idobrapublica"
echo "== Funded debts with their acts and creditors, and the accounts they are booked on"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora AS ug, d.cdanodivida AS ano, d.cddivida AS divida, d.dsdivida, d.nrcontrato, d.dtcontratacao, ct.nmcategoriatextojuridico || ' ' || tj.nrtextojuridico || '/' || tj.cdanotextojuridico AS ato, pe.nmpessoa AS credor, d.dstipodivida, d.dsorigem, d.cdnumeroparcela AS parcelas, d.vlcontratado FROM shcontabil.tbdividafundada d LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = d.idunidadegestora LEFT JOIN shglobal.tbtextojuridico tj ON tj.idtextojuridico = d.idtextojuridico LEFT JOIN shglobal.vwcategoriatextojuridico ct ON ct.idcategoriatextojuridico = tj.idcategoriatextojuridico LEFT JOIN shglobal.tbpessoa pe ON pe.idpessoa = d.idpessoa ORDER BY 1, 2, 3" -c "SELECT a.cdanoexercicio AS ano, d.cdanodivida || '/' || d.cddivida AS divida, a.fltipoconta AS tipo, a.cdcontacontabil, pc.nmcontacontabil FROM shcontabil.tbdividafundadacontacontabil a LEFT JOIN shcontabil.tbdividafundada d ON d.iddividafundada = a.iddividafundada LEFT JOIN shcontabil.tbplanocontabil pc ON pc.idplanocontabil = a.idplanocontabil ORDER BY 2, 3, 4"
echo "== Legal texts (shglobal.tbtextojuridico) in the order they were registered"
psql_as dbcliente_cerrito -c "SELECT tj.idtextojuridico AS id, ct.nmcategoriatextojuridico AS categoria, tj.nrtextojuridico AS numero, tj.cdanotextojuridico AS ano, tj.dttextojuridico, tj.dsementa, tj.flsincronizacao FROM shglobal.tbtextojuridico tj JOIN shglobal.vwcategoriatextojuridico ct ON ct.idcategoriatextojuridico = tj.idcategoriatextojuridico ORDER BY 1"
echo "== Procurement: modalities, bids (shsincronizacao.tblicitacao) and their winners"
psql_as dbcliente_cerrito -c "SELECT cdmodalidadelicitacao, nmmodalidadelicitacao FROM shsincronizacao.tbmodalidadelicitacao ORDER BY 1"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora AS ug, l.cdanoexercicio AS ano, l.nrlicitacao, m.nmmodalidadelicitacao, l.fltipopregao AS pregao, o.nmtipoobjeto, j.nmtipojulgamento, l.dtlicitacao, l.dsfinalidade, s.nmsituacaolicitacao, l.vllicitacao FROM shsincronizacao.tblicitacao l LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = l.idunidadegestora LEFT JOIN shsincronizacao.tbmodalidadelicitacao m ON m.idmodalidadelicitacao = l.idmodalidadelicitacao LEFT JOIN shsincronizacao.tbtipoobjeto o ON o.idtipoobjeto = l.idtipoobjeto LEFT JOIN shsincronizacao.tbtipojulgamento j ON j.idtipojulgamento = l.idtipojulgamento LEFT JOIN shsincronizacao.tbsituacaolicitacao s ON s.idsituacaolicitacao = l.idsituacaolicitacao ORDER BY 1, 3"
psql_as dbcliente_cerrito -c "SELECT ug.cdunidadegestora AS ug, l.nrlicitacao, pe.cdcpfcnpj, pe.nmpessoa, pe.cdcep, ci.nmcidade, v.vlfornecedor FROM shsincronizacao.tbvencedorlicitacao v LEFT JOIN shsincronizacao.tblicitacao l ON l.idlicitacao = v.idlicitacao LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = l.idunidadegestora LEFT JOIN shglobal.tbpessoa pe ON pe.idpessoa = v.idpessoa LEFT JOIN shglobal.tbcidade ci ON ci.idcidade = pe.idcidade ORDER BY 1, 2, 3"
echo "== Central database: the run's monitor row"
psql_as dbzentro -c "SELECT m.idmonitorasincronizacao, m.idcliente, m.dtsincronizacao, m.cdanoexercicio, m.hrinicio, m.hrtermino FROM shsincronizacao.tbmonitorasincronizacao m"
echo "   items set in the monitor row:"
psql_as dbzentro -At -c "SELECT f.key FROM shsincronizacao.tbmonitorasincronizacao m, jsonb_each_text(to_jsonb(m)) f WHERE f.key LIKE 'fl%' AND f.value = 'S' ORDER BY f.key" | paste -sd' ' | fold -s -w 96 | sed 's/^/     /'
exit $status
