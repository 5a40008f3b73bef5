#!/usr/bin/env bash
# A recording of SECONDS (60 by default) at the default 50 ms with the real
# program under Xvfb: the number of lines should be SECONDS * 20 plus or minus 1.
#   bench/recording_bench.sh [build-dir, build-bench by default] [seconds]
set -euo pipefail
build=${1:-build-bench}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
source "$here/../tests/e2e/drive_lib.sh"
work=$(mktemp -d /tmp/qp_rec_XXXXXX)
start_xvfb
start_app "$build/quillPath1_v1"
choose_target "$work/rec.txt"
xdotool mousemove $(scr 1000 200)
t0=$(date +%s%N)
xdotool click 3
sleep "$seconds"
t1=$(date +%s%N)
xdotool click 3
sleep 0.5
lines=$(wc -l < "$work/rec.txt")
awk -v l="$lines" -v t0="$t0" -v t1="$t1" 'BEGIN {
    s = (t1 - t0) / 1e9
    printf "recorded %.3f s at 50 ms: %d lines (expected %.1f)\n", s, l, s * 20 }'
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
rm -rf "$work"
