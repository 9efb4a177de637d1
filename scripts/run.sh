#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the demo site folder.
# The site folder is ./demo-site unless VMERP_SITE names another; a new one is set up on first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
root="$PWD"
site="${VMERP_SITE:-$PWD/demo-site}"
mkdir -p "$site"
cd "$site"
exec "$root/build/src/app/vmerp_or" "$@"
