#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the demo site folder.
# The site folder is ./demo-site unless VMERP_SITE names another. A folder without a site yet is
# set up first as the demo site: the program makes it with its shipped settings, then every kind
# of document gets running numbers through the settings window's save.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
root="$PWD"
site="${VMERP_SITE:-$PWD/demo-site}"
mkdir -p "$site"
cd "$site"
if [ ! -e sysinit.ovl ]; then
    QT_QPA_PLATFORM=offscreen "$root/build/src/app/vmerp_demo_site"
fi
exec "$root/build/src/app/vmerp_or" "$@"
