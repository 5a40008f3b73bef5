#!/usr/bin/env bash
# Reply times of the control channel (status, event) under Xvfb, with no
# recording and while recording at 1 ms with the chart running; the
# pointer rests on the grid. The tool is driven only through its socket.
#   bench/control_bench.sh [build-dir] [count]
set -euo pipefail
build=${1:-build-bench}
count=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
source "$here/../tests/e2e/drive_lib.sh"
work=$(mktemp -d /tmp/qp_control_XXXXXX)
start_xvfb
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_app "$build/quillPath1_v1" --control "$work/ctl.sock"
xdotool mousemove $(scr 1000 200)
python3 "$here/control_bench.py" "$work/ctl.sock" "$work/bench.txt" "$count" 1
"$build/quillPath1_v1" --control "$work/ctl.sock" --send '{"cmd":"quit"}' >/dev/null
wait "$APP_PID"; APP_PID=
echo "file: $(wc -l < "$work/bench.txt") lines"
