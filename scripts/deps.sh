#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need, when missing.
set -euo pipefail

# Each package is here for what uses it today; a library or tool comes in with the code that uses it.
PACKAGES=(
  # the build: compiler, CMake with Ninja, pkg-config for the spreadsheet libraries
  build-essential cmake ninja-build pkg-config
  # Qt: Core, Gui, Widgets, Sql, PrintSupport, Network, Test (qt6-base-dev), Qml (script hosts);
  # the SQLite driver for the store, the PostgreSQL driver for the remote database
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev libqt6sql6-sqlite libqt6sql6-psql
  # Qt's own Traditional Chinese catalogues: its standard dialogs and buttons in the interface's
  # language
  qt6-translations-l10n
  # what Qt's Gui package looks for at configure time
  libgl-dev libxkbcommon-dev
  # the store's Big5 collation (sqlite3); the spreadsheet writer and readers (platform/sheet)
  libsqlite3-dev libxlsxwriter-dev libfreexl-dev libminizip-dev
  # the benchmarks under bench/
  libbenchmark-dev
  # report fonts; PDF text for the report tests (pdftotext); the mail hand-over (xdg-email);
  # the calculator of the inputs' helper menu when no desktop calculator is there (xcalc)
  fonts-noto-cjk poppler-utils xdg-utils x11-apps
  # the real PostgreSQL server of the remote-database tests
  postgresql
  # the Chinese conversions (OpenCC and its tables); the serial line of the pole display and its
  # test's pty pair; the fax hand-over; ODBC server lists; the keyring; desktop entries
  libopencc-dev opencc qt6-serialport-dev socat hylafax-client unixodbc-dev libsecret-1-dev
  desktop-file-utils
  # the mail tests: a TLS SMTP server with its certificate, the keyring daemon on a session bus
  openssl python3-aiosmtpd gnome-keyring dbus dbus-bin
  # the generators of the .xls fixtures beside the sheet and import tests
  python3-xlwt
  # the console's SQL Server connection: Qt's ODBC driver and FreeTDS
  libqt6sql6-odbc tdsodbc odbcinst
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
