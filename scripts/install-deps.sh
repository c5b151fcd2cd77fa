#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: packages already present are skipped by apt itself.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libpq-dev libmariadb-dev firebird-dev unixodbc-dev
  libcurl4-openssl-dev libssl-dev libarchive-dev
  # servers and drivers used by the tests and the demo
  postgresql-15 postgresql-client-15
  mariadb-server mariadb-client
  firebird3.0-server firebird3.0-utils
  unixodbc odbc-postgresql tdsodbc
  python3-aiosmtpd
  openssh-server openssh-client sshpass zip
  python3  # scripts/https_serve.py, the updater tests' HTTPS server
  # helpers of the scripts
  procps util-linux passwd openssl
  # desktop screenshots: virtual display, tray host, fonts for the windows
  xvfb xauth trayer imagemagick fonts-dejavu-core x11-utils
  # Qt's own texts (standard buttons, dialogs) in Brazilian Portuguese
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# Packaged servers must not start system-wide instances: the tests run their own.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
