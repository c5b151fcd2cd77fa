#!/usr/bin/env bash
# Real servers for the integration tests, private to one run folder and listening on 127.0.0.1:
#   PostgreSQL (base+0), MariaDB (base+1), Firebird (base+2), SMTP (base+3), OpenSSH (base+4,
#   root only), plus a unixODBC data source onto the PostgreSQL server.
# Usage: scripts/services.sh start [pg|mariadb|firebird|smtp|ssh ...] | stop | status | crash pg
#   ORVANE_PORT_BASE (default 25400) and ORVANE_RUN_DIR (default /tmp/orvane-services-<base>)
#   select the instance, so several can run side by side.
# "start" stops whatever this instance left running, starts every server afresh with new
# random passwords and writes $ORVANE_RUN_DIR/services.env (export lines, mode 0600), whose
# path it prints on its last line. Naming servers starts only those (ODBC comes with pg).
set -euo pipefail

SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PORT_BASE=${ORVANE_PORT_BASE:-25400}
if ! [[ "$PORT_BASE" =~ ^[0-9]+$ ]] || [ "$PORT_BASE" -lt 1024 ] || [ "$PORT_BASE" -gt 65530 ]; then
  echo "services: ORVANE_PORT_BASE must be a number between 1024 and 65530" >&2
  exit 2
fi
RUN_DIR=${ORVANE_RUN_DIR:-/tmp/orvane-services-$PORT_BASE}
PG_PORT=$((PORT_BASE + 0))
MY_PORT=$((PORT_BASE + 1))
FB_PORT=$((PORT_BASE + 2))
SMTP_PORT=$((PORT_BASE + 3))
SSH_PORT=$((PORT_BASE + 4))

# shellcheck source-path=SCRIPTDIR
source "$SCRIPT_DIR/lib-common.sh"
source "$SCRIPT_DIR/lib-postgres.sh"
source "$SCRIPT_DIR/lib-mariadb.sh"
source "$SCRIPT_DIR/lib-odbc.sh"
source "$SCRIPT_DIR/lib-firebird.sh"
source "$SCRIPT_DIR/lib-smtp.sh"
source "$SCRIPT_DIR/lib-ssh.sh"

SERVICES=(postgres mariadb firebird smtp ssh)

service_key() {
  case "$1" in
    pg | postgres | postgresql) echo postgres ;;
    my | mariadb | mysql) echo mariadb ;;
    fb | firebird) echo firebird ;;
    smtp | mail) echo smtp ;;
    ssh) echo ssh ;;
    *) die "unknown server '$1' (pg, mariadb, firebird, smtp, ssh)" ;;
  esac
}

cmd_stop() {
  [ -d "$RUN_DIR" ] || return 0
  local s
  for s in "${SERVICES[@]}"; do
    stop_recorded "$s"
  done
  rm -f "$ENV_FILE"
}

cmd_start() {
  local wanted=() s
  for s in "$@"; do wanted+=("$(service_key "$s")"); done
  [ ${#wanted[@]} -gt 0 ] || wanted=("${SERVICES[@]}")

  cmd_stop
  mkdir -p "$RUN_DIR"
  # Servers running as the service user must be able to reach their folders in here.
  chmod 0755 "$RUN_DIR"
  ensure_service_user
  cd "$RUN_DIR"
  env_reset
  env_set ORVANE_RUN_DIR "$RUN_DIR"
  env_set ORVANE_PORT_BASE "$PORT_BASE"

  for s in "${wanted[@]}"; do
    case "$s" in
      postgres)
        start_postgres
        setup_odbc
        ;;
      mariadb) start_mariadb ;;
      firebird) start_firebird ;;
      smtp) start_smtp ;;
      ssh) start_ssh ;;
    esac
  done
  echo "$ENV_FILE"
}

cmd_status() {
  local s pid any=1
  echo "run folder: $RUN_DIR (ports $PG_PORT-$SSH_PORT)"
  for s in "${SERVICES[@]}"; do
    if pid=$(recorded_pid "$s"); then
      echo "$s: running (pid $pid)"
      any=0
    elif [ -f "$(pid_file "$s")" ]; then
      echo "$s: not running (stale pid file)"
    else
      echo "$s: not running"
    fi
  done
  [ -f "$ENV_FILE" ] && echo "env file: $ENV_FILE"
  return $any
}

case "${1:-}" in
  start)
    shift
    cmd_start "$@"
    ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  crash)
    # Only PostgreSQL for now: the write-path tests crash the datacenter server mid-item.
    [ "$(service_key "${2:-}")" = postgres ] || die "crash: only pg"
    crash_postgres
    ;;
  *)
    echo "usage: $0 start [pg|mariadb|firebird|smtp|ssh ...] | stop | status | crash pg" >&2
    exit 2
    ;;
esac
