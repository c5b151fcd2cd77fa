#!/usr/bin/env bash
# Makes a whole IPM source database for one municipality's year, sized by its inhabitants.
# Usage: bench/municipality_source.sh [--inhabitants N] [--year YYYY] DATABASE
#   --inhabitants N  size of the municipality (default 100000); volumes scale with it (see
#                    bench/README.md)
#   --year YYYY      the synchronization year (default 2026)
#   DATABASE         an existing, empty database; the server is reached through the usual
#                    libpq variables (PGHOST, PGPORT, PGUSER, PGPASSWORD)
# The IPM tables are created by the demo sample's files (so their shapes are the ones the
# program reads), emptied, and filled inside the server by bench/municipality_source.sql.
set -euo pipefail

usage() { sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }

INHABITANTS=100000
YEAR=2026
DB=""
while [ $# -gt 0 ]; do
  case "$1" in
    --inhabitants) INHABITANTS=${2:?}; shift 2 ;;
    --year) YEAR=${2:?}; shift 2 ;;
    -h | --help) usage 0 ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) [ -z "$DB" ] || usage; DB=$1; shift ;;
  esac
done
[ -n "$DB" ] || usage
[[ "$INHABITANTS" =~ ^[0-9]+$ ]] && [ "$INHABITANTS" -ge 1000 ] || { echo "--inhabitants: a number >= 1000" >&2; exit 2; }
[[ "$YEAR" =~ ^[0-9]{4}$ ]] && [ "$YEAR" -ge 2010 ] || { echo "--year: four digits, 2010 or later" >&2; exit 2; }

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DEMO=$BENCH_DIR/../scripts/demo
psql_db() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -d "$DB" "$@"; }

# The tables, in the order the demo loads them (later files add columns to earlier tables).
for f in ipm-sample ipm-payables ipm-revenue_budget ipm-accounting ipm-expense_changes ipm-payroll \
  ipm-public_works ipm-physical_goals ipm-funded_debt ipm-legal_texts ipm-procurement; do
  psql_db -f "$DEMO/$f.sql" >/dev/null
done
psql_db -c "DO \$\$ DECLARE t text; BEGIN
  SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') INTO t FROM pg_tables
  WHERE schemaname IN ('wun', 'wpl', 'wfc', 'wpm', 'wcp', 'wfp', 'wco', 'weo', 'wlg');
  EXECUTE 'TRUNCATE ' || t; END \$\$"
psql_db -v inhabitants="$INHABITANTS" -v year="$YEAR" -f "$BENCH_DIR/municipality_source.sql"
