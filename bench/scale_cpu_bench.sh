#!/usr/bin/env bash
# CPU use of the program recording at 50 ms at scale 2 against scale 1, in
# turns under one Xvfb of 3840x2160 (the pointer resting on the grid; the
# chart scrolls, the readout and the trail follow at twice the pixels).
#   bench/scale_cpu_bench.sh [build-dir] [seconds] [rounds]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
source "$here/../tests/e2e/drive_lib.sh"
work=$(mktemp -d /tmp/qp_scale_cpu_XXXXXX)
start_xvfb 3840x2160x24
declare -A runs=([1]="" [2]="")
for round in $(seq 1 "$rounds"); do
    for scale in 1 2; do
        SCALE=$scale
        QP_SCALE=$scale start_app "$build/quillPath1_v1"
        sleep 2
        choose_target "$work/scale_${scale}_$round.txt"
        xdotool mousemove $(scr 1000 200) click 3
        sleep 1
        cpu=$(cpu_percent "$APP_PID" "$seconds")
        xdotool click 3
        sleep 0.5
        echo "round $round, scale $scale: $cpu % of a core recording at 50 ms ($(wc -l < "$work/scale_${scale}_$round.txt") lines)"
        runs[$scale]+="$cpu "
        kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
    done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m1=$(echo "${runs[1]}" | median)
m2=$(echo "${runs[2]}" | median)
echo "median of $rounds: scale 1 $m1 %, scale 2 $m2 % (scale 2 / scale 1: $(awk -v a="$m1" -v b="$m2" 'BEGIN { printf "%.2f", b / a }'))"
rm -rf "$work"
