#!/usr/bin/env bash
# A municipality's year through the whole program: builds OrvaneV2, starts a private
# PostgreSQL 15 (default durability), makes an IPM source of the given size, then runs every
# item from month 1 on an empty client database ("first") and again on the filled one
# ("reload", the nightly run), on loopback and through a proxy that adds 10 ms each way in
# front of the central and client databases (the source stays local, as on a municipality's
# server). Prints per item the run summary's rows, the item's seconds, rows/s and the peak
# memory of the run. A benchmark: nothing is asserted.
#
# Usage: bench/municipality.sh [--inhabitants N] [--year YYYY] [--proxy-only | --loopback-only]
#                              [--time-limit SECONDS] [--one-run] [--items flag,flag...]
#   --inhabitants N   size of the municipality (default 100000)
#   --year YYYY       synchronization year (default 2026)
#   --proxy-only, --loopback-only   one link only (default both)
#   --time-limit S    each run is stopped after S seconds (default 1800); a stopped item shows
#                     "stopped" and the seconds it had run
#   --one-run         all items in one run (the nightly form: one log, one summary, one peak);
#                     by default every item is a run of its own, so each has its own peak and a
#                     stopped item does not hold up the others
#   --items LIST      only these item flags (default all 36)
# Environment: ORVANE_PORT_BASE (default 26000): PostgreSQL on base+5, the proxy on base+6.
#   ORVANE_BENCH_DELAY_MS (default 10): latency the proxy adds each way.
#   ORVANE_BENCH_BUILD (default build-bench/): the build folder.
# Run it under `nice -n 10` on a shared machine: the servers it starts inherit the niceness.
set -euo pipefail

usage() { sed -n '2,26p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }

ALL_ITEMS=flunidadegestora,flvinculorecurso,flfechamentomensal,flplanoreceita,florcamentoreceita,\
flarrecadacaoreceita,florgao,flunidade,flfuncao,flsubfuncao,flprograma,flprojetoatividade,\
flmetafisica,flmetafisicaacao,flplanodespesa,fldespesa,flprevisaodespesa,flalteracaodespesa,\
flexecucaodespesa,flrestosapagar,flmovimentorestosapagar,flplanocontabil,flsaldocontacontabil,\
flmovimentocontacontabil,fldisponibilidadefonte,flsaldoddovinculorecurso,fltextojuridico,\
flremuneracaoprofissionalfundeb,flunidadegestoralotacao,flsituacaoservidor,\
flmovimentomensalfolha,flmodalidadelicitacao,fllicitacao,flvencedorlicitacao,\
flmovimentodividafundada,flobrapublica

INHABITANTS=100000
YEAR=2026
LINKS=(loopback proxy)
TIME_LIMIT=1800
ONE_RUN=0
ITEMS=$ALL_ITEMS
while [ $# -gt 0 ]; do
  case "$1" in
    --inhabitants) INHABITANTS=${2:?}; shift 2 ;;
    --year) YEAR=${2:?}; shift 2 ;;
    --proxy-only) LINKS=(proxy); shift ;;
    --loopback-only) LINKS=(loopback); shift ;;
    --time-limit) TIME_LIMIT=${2:?}; shift 2 ;;
    --one-run) ONE_RUN=1; shift ;;
    --items) ITEMS=${2:?}; shift 2 ;;
    -h | --help) usage 0 ;;
    *) echo "unknown argument $1" >&2; usage ;;
  esac
done
[[ "$TIME_LIMIT" =~ ^[0-9]+$ ]] && [ "$TIME_LIMIT" -gt 0 ] || { echo "--time-limit: seconds" >&2; exit 2; }

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$BENCH_DIR/.." && pwd)
PORT_BASE=${ORVANE_PORT_BASE:-26000}
RUN_DIR=${ORVANE_BENCH_RUN_DIR:-/tmp/orvane-municipality-$PORT_BASE}
PG_PORT=$((PORT_BASE + 5))
PROXY_PORT=$((PORT_BASE + 6))
DELAY_MS=${ORVANE_BENCH_DELAY_MS:-10}
BUILD=${ORVANE_BENCH_BUILD:-$ROOT/build-bench}
ORVANE=$BUILD/orvane/src/OrvaneV2

# shellcheck source-path=SCRIPTDIR
source "$ROOT/scripts/lib-common.sh"
# shellcheck source-path=SCRIPTDIR
source "$ROOT/scripts/lib-postgres.sh"

echo "== Build ($BUILD)"
cmake -S "$BENCH_DIR" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2 --target OrvaneV2 >/dev/null

PROXY_PID=""
RUN_PID=""
cleanup() {
  [ -n "$RUN_PID" ] && kill "$RUN_PID" 2>/dev/null && wait "$RUN_PID" 2>/dev/null
  [ -n "$PROXY_PID" ] && kill "$PROXY_PID" 2>/dev/null && wait "$PROXY_PID" 2>/dev/null
  stop_recorded postgres >/dev/null
  rm -rf "$RUN_DIR/postgres"
  rm -f "$RUN_DIR"/install-*/Deploy.ini
}
trap cleanup EXIT

mkdir -p "$RUN_DIR"
chmod 0755 "$RUN_DIR"
ensure_service_user
stop_recorded postgres >/dev/null
launch_postgres durable >/dev/null
export PGHOST=127.0.0.1 PGPORT=$PG_PORT PGUSER=$PG_USER PGPASSWORD=$PG_PASSWORD
psql_as() { local db=$1; shift; psql -X -q -v ON_ERROR_STOP=1 -d "$db" "$@"; }

python3 "$BENCH_DIR/delay_proxy.py" --listen-port "$PROXY_PORT" --target-port "$PG_PORT" \
  --delay-ms "$DELAY_MS" &
PROXY_PID=$!
for _ in $(seq 1 50); do port_in_use "$PROXY_PORT" && break; sleep 0.1; done

CENTRAL=dbzentro
CLIENT=dbcliente_municipio
SOURCE=ipm_municipio
echo "== Source: $INHABITANTS inhabitants, year $YEAR"
for db in "$CENTRAL" "$SOURCE"; do
  psql_as postgres -c "CREATE DATABASE $db TEMPLATE template0 ENCODING 'UTF8'"
done
psql_as "$CENTRAL" -f "$ROOT/schema/central.sql" >/dev/null
psql_as "$CENTRAL" -v clientdb="$CLIENT" -f "$ROOT/scripts/demo/central-sample.sql" >/dev/null
for f in payables accounting expense payroll public_works physical_goals funded_debt legal_texts \
  procurement; do
  psql_as "$CENTRAL" -f "$ROOT/scripts/demo/central-$f.sql" >/dev/null
done
# The contract covers the synchronization year.
psql_as "$CENTRAL" -c "UPDATE shhelpdesk.tbcontrato SET cdanoexercicio = $YEAR"
# The prefecture's managing unit as the source names it (the run checks the two agree).
psql_as "$CENTRAL" -c "UPDATE shsistema.tbinformacaoadicional SET nmunidadegestoraprefeitura = 'PREFEITURA MUNICIPAL'"
started=$(date +%s.%N)
"$BENCH_DIR/municipality_source.sh" --inhabitants "$INHABITANTS" --year "$YEAR" "$SOURCE" |
  sed 's/^/  /'
awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "  generated in %.1f s\n", b - a }'
psql_as "$SOURCE" -At -c "SELECT pg_size_pretty(pg_database_size(current_database()))" |
  sed 's/^/  source database size: /'

# An empty client database, with the legal text categories and a multi-year plan of the year.
fresh_client() {
  psql_as postgres -c "DROP DATABASE IF EXISTS $CLIENT" -c \
    "CREATE DATABASE $CLIENT TEMPLATE template0 ENCODING 'UTF8'"
  psql_as "$CLIENT" -f "$ROOT/schema/client.sql" >/dev/null
  psql_as "$CLIENT" -f "$ROOT/scripts/demo/client-sample.sql" >/dev/null
  local ppa=$((YEAR - (YEAR - 2022) % 4))
  psql_as "$CLIENT" -c "INSERT INTO shcontabil.tbvigenciappa SELECT 3, $ppa, $((ppa + 3)), 'PPA $ppa-$((ppa + 3))'
    WHERE NOT EXISTS (SELECT 1 FROM shcontabil.tbvigenciappa WHERE $YEAR BETWEEN cdanoinicial AND cdanofinal)"
}

# An installation configured with the program's own settings command line; the central and
# client databases through $1 (a port), the source always on loopback.
configure() {
  local dir=$1 port=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  (umask 077 && cat >"$dir/Deploy.ini" <<INI
[DEPLOY]
DATACENTER_HOST=127.0.0.1
DATACENTER_PASSWORD=$PG_PASSWORD
MAIL_SERVER=127.0.0.1
MAIL_SENDER=sincronizador@example.org
MAIL_PASSWORD=unused
MAIL_RECIPIENTS=suporte@example.org
INI
  )
  set_key() { "$ORVANE" --config-dir "$dir" --set "$@" >/dev/null; }
  set_key CONFIGURACOES CODIGOCLIENTE 77
  set_key CONFIGURACOES NOMECLIENTE "Município de bancada"
  set_key CONFIGURACOES ANO_SINCRONIZACAO_CONTABIL "$YEAR"
  set_key CONFIGURACOES MES_SINCRONIZACAO_CONTABIL 1
  set_key CONFIGURACOES ID_EMPRESA 2
  set_key CONFIGURACOES FL_ESTADO SC
  set_key CONFIGURACOES FL_ITEM_SINCRONIZACAO A
  set_key CONFIGURACOES PRE_FILTRO_REGISTRO N
  set_key "CONEXAO DESTINO" BANCO postgresql
  set_key "CONEXAO DESTINO" HOST 127.0.0.1
  set_key "CONEXAO DESTINO" PORTA "$port"
  set_key "CONEXAO DESTINO" DATABASEZENTRO "$CENTRAL"
  set_key "CONEXAO DESTINO" DATABASECLIENTE "$CLIENT"
  set_key "CONEXAO DESTINO" USUARIO "$PG_USER"
  set_key "CONEXAO ORIGEM" BANCO postgresql
  set_key "CONEXAO ORIGEM" HOST 127.0.0.1
  set_key "CONEXAO ORIGEM" PORTA "$PG_PORT"
  set_key "CONEXAO ORIGEM" DATABASE "$SOURCE"
  set_key "CONEXAO ORIGEM" USUARIO "$PG_USER"
  printf '%s\n' "$PG_PASSWORD" | set_key "CONEXAO ORIGEM" SENHA -
  set_key EMAIL FL_ENVIA_EMAIL N
}

# One run of OrvaneV2 --sync over $3 (flags), limited in time. Appends one line per item to
# $2 (flag, caption, read, inserted, present, failed, seconds, peak KiB, outcome) and keeps
# the log beside it.
run_items() {
  local dir=$1 out=$2 items=$3 tag=$4 status=0
  rm -f "$dir/LogExecucao.resumo"
  /usr/bin/time -f '%M %e' -o "$dir/time.txt" \
    timeout --signal=TERM --kill-after=30 "$TIME_LIMIT" \
    "$ORVANE" --config-dir "$dir" --sync --items "$items" >"$dir/console-$tag.txt" 2>&1 &
  RUN_PID=$!
  wait "$RUN_PID" || status=$?
  RUN_PID=""
  local peak wall
  read -r peak wall < <(grep -E '^[0-9]+ [0-9.]+$' "$dir/time.txt" | tail -n 1)
  cp "$dir/LogExecucao.log" "$dir/log-$tag.log" 2>/dev/null || true
  # One line per flag of the run: its summary record, or the outcome when it has none (the run
  # stopped at its limit, exit 124, or failed before the item).
  local outcome="ok"
  [ "$status" = 0 ] || outcome="exit $status"
  [ "$status" = 124 ] && outcome="stopped at ${TIME_LIMIT}s"
  local flag line
  for flag in ${items//,/ }; do
    line=$(awk -F'\t' -v f="$flag" '$1 == "ITEM" && $2 == f' "$dir/LogExecucao.resumo" 2>/dev/null || true)
    if [ -n "$line" ]; then
      printf '%s\t%s\t%s\n' "$(cut -f2- <<<"$line")" "$peak" "$outcome" >>"$out"
    else
      printf '%s\t\t\t\t\t\t%s\t%s\t%s\n' "$flag" "$wall" "$peak" "$outcome" >>"$out"
    fi
  done
}

# Prints one table from a file of run_items lines.
print_table() {
  awk -F'\t' '
    BEGIN { printf "%-33s %9s %9s %9s %7s %9s %9s %9s  %s\n", "item", "read", "inserted", "present",
              "failed", "seconds", "rows/s", "peak MiB", "outcome" }
    { rate = ($7 > 0 && $3 != "") ? sprintf("%.0f", $3 / $7) : "-"
      printf "%-33s %9s %9s %9s %7s %9.2f %9s %9.1f  %s\n", $1, $3, $4, $5, $6, $7, rate, $8 / 1024, $9
      r += $3; i += $4; p += $5; f += $6; s += $7; if ($8 > m) m = $8 }
    END { printf "%-33s %9d %9d %9d %7d %9.2f %9s %9.1f\n", "total", r, i, p, f, s,
              (s > 0 ? sprintf("%.0f", r / s) : "-"), m / 1024
          print "(a stopped item counts its seconds in the total, not its rows)" }' "$1"
}

RESULTS=$RUN_DIR/results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
for link in "${LINKS[@]}"; do
  port=$PG_PORT
  label="loopback"
  if [ "$link" = proxy ]; then
    port=$PROXY_PORT
    label="proxy, $((2 * DELAY_MS)) ms round trip"
  fi
  dir=$RUN_DIR/install-$link
  fresh_client
  configure "$dir" "$port"
  for pass in first reload; do
    out=$RESULTS/$link-$pass.tsv
    : >"$out"
    echo
    if [ "$pass" = first ]; then what="first load (empty client)"; else what="reload (client filled by the first load)"; fi
    echo "== $label, $what, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    started=$(date +%s.%N)
    if [ "$ONE_RUN" = 1 ]; then
      run_items "$dir" "$out" "$ITEMS" "$pass"
    else
      for flag in ${ITEMS//,/ }; do
        run_items "$dir" "$out" "$flag" "$pass-$flag"
      done
    fi
    print_table "$out"
    awk -v a="$started" -v b="$(date +%s.%N)" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
      'BEGIN { printf "wall time of the pass (runs included): %.1f s; load average after: %s\n", b - a, l }'
  done
done
echo
echo "Logs and tables: $RESULTS and $RUN_DIR/install-*"
