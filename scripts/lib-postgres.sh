# shellcheck shell=bash
# PostgreSQL 15 for the tests: a fresh cluster per start, password (SCRAM) logins only.
# Sourced by scripts/services.sh.

PG_BIN=${ORVANE_PG_BIN:-/usr/lib/postgresql/15/bin}
PG_USER=orvane

pg_ready() {
  PGPASSWORD="$PG_PASSWORD" "$PG_BIN/psql" -X -q -h 127.0.0.1 -p "$PG_PORT" -U "$PG_USER" \
    -d postgres -c 'select 1' >/dev/null
}

pg_sql() {
  PGPASSWORD="$PG_PASSWORD" "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" \
    -U "$PG_USER" -d postgres -c "$1"
}

# Initialises a fresh cluster in $RUN_DIR/postgres, starts it on $PG_PORT and waits for it.
# "fast" trades durability for speed (tests); "durable" keeps the server's defaults (bench).
launch_postgres() {
  local mode=$1
  [ -x "$PG_BIN/postgres" ] || die "PostgreSQL 15 not found in $PG_BIN (scripts/install-deps.sh installs it)"
  require_free_port PostgreSQL "$PG_PORT"
  local dir="$RUN_DIR/postgres" log="$RUN_DIR/postgres.log"
  rm -rf "$dir"
  mkdir -p "$dir/data" "$dir/socket"
  PG_PASSWORD=$(generate_password)
  (umask 077 && echo "$PG_PASSWORD" >"$dir/pwfile")
  own_by_service_user "$dir"
  chmod 0700 "$dir/data"

  # UTF8 cluster on the C.UTF-8 locale; template0 stays available for SQL_ASCII databases.
  "${AS_SERVICE_USER[@]}" "$PG_BIN/initdb" -D "$dir/data" -U "$PG_USER" --pwfile="$dir/pwfile" \
    -E UTF8 --locale=C.UTF-8 --auth=scram-sha-256 >"$RUN_DIR/postgres-initdb.log" 2>&1 ||
    server_failed PostgreSQL "$RUN_DIR/postgres-initdb.log" "initdb failed"
  rm -f "$dir/pwfile"

  echo "$mode" >"$dir/mode"
  : >"$log"
  own_by_service_user "$log"
  run_postgres "$mode"
}

# Starts the server on the cluster in $RUN_DIR/postgres and waits for it.
run_postgres() {
  local mode=$1 dir="$RUN_DIR/postgres" log="$RUN_DIR/postgres.log"
  local settings=(-c password_encryption=scram-sha-256 -c max_connections=100)
  [ "$mode" = fast ] && settings+=(-c fsync=off -c full_page_writes=off -c synchronous_commit=off)
  setsid "${AS_SERVICE_USER[@]}" "$PG_BIN/postgres" -D "$dir/data" -p "$PG_PORT" \
    -c listen_addresses=127.0.0.1 -c unix_socket_directories="$dir/socket" \
    "${settings[@]}" </dev/null >>"$log" 2>&1 &
  local pid=$!
  record_pid postgres "$pid"
  wait_ready PostgreSQL "$pid" "$log" "$READY_TIMEOUT" pg_ready
}

# Stops the server the way a crash does (immediate shutdown: no checkpoint, log records it
# had not written are lost) and starts it again on the same cluster, which then recovers.
crash_postgres() {
  local pid
  pid=$(recorded_pid postgres) || die "PostgreSQL is not running"
  kill -QUIT "$pid"
  local waited=0
  while is_alive "$pid"; do
    [ $waited -lt 300 ] || die "PostgreSQL did not stop after an immediate shutdown"
    sleep 0.1
    waited=$((waited + 1))
  done
  PG_PASSWORD=$ORVANE_TEST_PG_PASSWORD
  run_postgres "$(cat "$RUN_DIR/postgres/mode")"
}

start_postgres() {
  launch_postgres fast

  pg_sql "CREATE DATABASE orvane_odbc" >/dev/null ||
    die "PostgreSQL: could not create database orvane_odbc"

  env_set ORVANE_TEST_PG_HOST 127.0.0.1
  env_set ORVANE_TEST_PG_PORT "$PG_PORT"
  env_set ORVANE_TEST_PG_USER "$PG_USER"
  env_set ORVANE_TEST_PG_PASSWORD "$PG_PASSWORD"
}
