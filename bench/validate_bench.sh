#!/usr/bin/env bash
# The built-in validation (--validate) at 1 ms and 10 ms under Xvfb, on a
# quiet machine and then while two compilers run in a loop beside it (the
# load of a build with -j2). Prints each report with the load average.
#   bench/validate_bench.sh [build-dir] [seconds] [option...]
# Options after the seconds go to each run (--no-realtime, for example).
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
shift 2 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
work=$(mktemp -d /tmp/qp_validate_XXXXXX)
# The compile loop ends after its compile in progress once this file is there.
loaders=()
stop_load() {
    touch "$work/stop"
    for p in "${loaders[@]}"; do wait "$p" || true; done
}
start_xvfb
trap 'stop_load; stop_xvfb; rm -rf "$work"' EXIT

run() {
    local what=$1
    shift
    for period in 1 10; do
        echo "--- $what, $period ms, $seconds s (load average $(cut -d' ' -f1 /proc/loadavg))"
        "$build/quillPath1_v1" --validate --period "$period" --duration "$seconds" "$@" || true
    done
}

run quiet "$@"
# A compile loop: the BIDS export source, optimised, over and over, twice at once.
for i in 1 2; do
    (while [[ ! -e "$work/stop" ]]; do
        g++ -std=c++20 -O2 -I"$root" -I"$build/generated" -c "$root/app/analysis/bids_export.cpp" -o "$work/load$i.o"
    done) &
    loaders+=($!)
done
sleep 5
run "while compiling (2 compilers)" "$@"
