#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need, when missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev qt6-declarative-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
  libsqlite3-dev libxlsxwriter-dev libfreexl-dev libquazip1-qt6-dev libminizip-dev libopencc-dev libshp-dev
  libbenchmark-dev
  fonts-noto-cjk poppler-utils xdg-utils socat
  postgresql
  opencc hylafax-client unixodbc-dev libsecret-1-dev openssl
  python3-aiosmtpd gnome-keyring dbus dbus-bin desktop-file-utils
  xvfb xauth x11-apps
  libqt6sql6-odbc tdsodbc
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The technician console's connection test asks unixODBC for the driver "SQL SERVER": FreeTDS.
if ! odbcinst -q -d -n "SQL SERVER" >/dev/null 2>&1; then
  printf '[SQL SERVER]\nDescription=FreeTDS (SQL Server)\nDriver=libtdsodbc.so\n' > /tmp/vm_sqlserver_driver.ini
  $SUDO odbcinst -i -d -f /tmp/vm_sqlserver_driver.ini >/dev/null
  rm -f /tmp/vm_sqlserver_driver.ini
fi
