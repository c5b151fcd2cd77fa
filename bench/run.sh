#!/usr/bin/env bash
# Write-path benchmark: builds bench/, starts a private PostgreSQL 15 with default durability
# (fsync and synchronous_commit on) and a delay proxy in front of it, runs every case and
# prints the table. Not a test; takes a while with the default 100,000 rows (every row
# statement is its own committed transaction, so the disk's flush time sets the pace).
# Usage: bench/run.sh [--memory-only] [--rows N] [--one-by-one-rows N] [--proxy-rows N]
#                     [--big-rows N]
#   --memory-only: only the result memory cases (a minute or two).
#   ORVANE_PORT_BASE (default 26100): PostgreSQL listens on base+5, the proxy on base+6.
#   ORVANE_BENCH_DELAY_MS (default 10): latency the proxy adds each way.
set -euo pipefail

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$BENCH_DIR/.." && pwd)
PORT_BASE=${ORVANE_PORT_BASE:-26100}
RUN_DIR=${ORVANE_BENCH_RUN_DIR:-/tmp/orvane-bench-$PORT_BASE}
PG_PORT=$((PORT_BASE + 5))
PROXY_PORT=$((PORT_BASE + 6))
BUILD=${ORVANE_BENCH_BUILD:-$ROOT/build-bench}
MEMORY_ONLY=0
if [ "${1:-}" = "--memory-only" ]; then
  MEMORY_ONLY=1
  shift
fi

# shellcheck source-path=SCRIPTDIR
source "$ROOT/scripts/lib-common.sh"
# shellcheck source-path=SCRIPTDIR
source "$ROOT/scripts/lib-postgres.sh"

cmake -S "$BENCH_DIR" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2 --target sync_bench result_set_memory >/dev/null

PROXY_PID=""
cleanup() {
  [ -n "$PROXY_PID" ] && kill "$PROXY_PID" 2>/dev/null && wait "$PROXY_PID" 2>/dev/null
  stop_recorded postgres >/dev/null
  rm -rf "$RUN_DIR/postgres"
}
trap cleanup EXIT

mkdir -p "$RUN_DIR"
chmod 0755 "$RUN_DIR"
ensure_service_user
stop_recorded postgres >/dev/null
launch_postgres durable >/dev/null
echo "PostgreSQL: $(PGPASSWORD="$PG_PASSWORD" "$PG_BIN/psql" -X -At -h 127.0.0.1 -p "$PG_PORT" \
  -U "$PG_USER" -d postgres -c "select 'fsync=' || current_setting('fsync') || ', synchronous_commit=' || current_setting('synchronous_commit') || ', wal_sync_method=' || current_setting('wal_sync_method')")"

python3 "$BENCH_DIR/delay_proxy.py" --listen-port "$PROXY_PORT" --target-port "$PG_PORT" \
  --delay-ms "${ORVANE_BENCH_DELAY_MS:-10}" &
PROXY_PID=$!
for _ in $(seq 1 50); do port_in_use "$PROXY_PORT" && break; sleep 0.1; done

export ORVANE_BENCH_PG_HOST=127.0.0.1 ORVANE_BENCH_PG_PORT="$PG_PORT" \
  ORVANE_BENCH_PG_USER="$PG_USER" ORVANE_BENCH_PG_PASSWORD="$PG_PASSWORD" \
  ORVANE_BENCH_PROXY_PORT="$PROXY_PORT" ORVANE_BENCH_DELAY_MS="${ORVANE_BENCH_DELAY_MS:-10}"

echo "Result memory, 1,000,000 rows x 4 short columns:"
"$BUILD/result_set_memory" legacy
"$BUILD/result_set_memory" compact
echo "Source rows read through the PostgreSQL backend, then every row read (process peak):"
PEAKS=()
for rows in 100000 1000000; do
  out=$("$BUILD/result_set_memory" postgres "$rows")
  grep -v '^PEAK ' <<<"$out"
  PEAKS+=("$(awk '/^PEAK /{print $2}' <<<"$out")")
done
awk -v small="${PEAKS[0]}" -v big="${PEAKS[1]}" \
  'BEGIN { printf "peak at 1,000,000 / peak at 100,000 rows: %.2fx (target <= 1.5x)\n", big / small }'
[ "$MEMORY_ONLY" = 1 ] && exit 0

"$BUILD/sync_bench" "$@"
