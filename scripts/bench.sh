#!/usr/bin/env bash
# Runs every benchmark program of an existing build, each case beside its floor: the programs
# whose data grows with a site at 1,000, 10,000 and 100,000 rows, the others once (those that
# step through the sizes themselves print each). Usage:
#   scripts/bench.sh [build folder] [benchmark options...]
# e.g. scripts/bench.sh build --benchmark_repetitions=3 --benchmark_min_time=0.2
# Every program prints its table and then one line per case: time, floor and ratio, by the
# wall and by the CPU (on a loaded machine read the CPU ratio).
set -u
build=${1:-build}
[ $# -gt 0 ] && shift
bench="$build/bench"
if [ ! -d "$bench" ]; then
    echo "no benchmark programs in $bench (build the bench_* targets first)" >&2
    exit 1
fi
unset VMERP_BENCH_SMOKE
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=0
run() {
    echo
    echo "==== $*"
    "$@" || failed=1
}
# Programs with a size of their own: the flag that sets it.
declare -A sized=(
    [bench_booking]=--bookings=
    [bench_lines]=--bookings=
    [bench_customers]=--customers=
    [bench_customerquery]=--customers=
    [bench_views]=--customers=
    [bench_windows]=--rows=
)
for program in "$bench"/bench_*; do
    # Programs only: the build also leaves each program's generated-code folder here.
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    if [ -n "${sized[$name]:-}" ]; then
        for n in 1000 10000 100000; do
            run "$program" "${sized[$name]}$n" "$@"
        done
    else
        run "$program" "$@"
    fi
done
exit $failed
