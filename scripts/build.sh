#!/usr/bin/env bash
# Configures and builds into ./build (Ninja), or into the folder VMERP_BUILD_DIR names; further
# arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# One compile of a Qt test takes up to about 1.5 GB: keep the jobs within the memory there is.
cores=$(nproc)
mem_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo)
jobs=$(( mem_kb / 1500000 ))
[ "$jobs" -lt 1 ] && jobs=1
[ "$jobs" -gt "$cores" ] && jobs=$cores
dir="${VMERP_BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$jobs"
