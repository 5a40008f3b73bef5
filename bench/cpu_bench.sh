#!/usr/bin/env bash
# CPU use of the real program under Xvfb: idle with its 50 ms timer, recording
# at 50 ms and recording at 1 ms (the pointer resting on the grid).
#   bench/cpu_bench.sh [build-dir, build-bench by default] [seconds]
set -euo pipefail
build=${1:-build-bench}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
source "$here/../tests/e2e/drive_lib.sh"
work=$(mktemp -d /tmp/qp_cpu_XXXXXX)
start_xvfb
start_app "$build/quillPath1_v1"
sleep 2
echo "idle (50 ms timer):      $(cpu_percent "$APP_PID" "$seconds") % of a core"

for period in 50 1; do
    set_period "$period"
    choose_target "$work/cpu_$period.txt"
    xdotool mousemove $(scr 1000 200) click 3
    sleep 1
    echo "recording at $period ms: $(cpu_percent "$APP_PID" "$seconds") % of a core"
    xdotool click 3
    sleep 0.5
    echo "  lines: $(wc -l < "$work/cpu_$period.txt")"
done
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
rm -rf "$work"
