#!/usr/bin/env bash
# The X server goes away during a recording: the program must end by itself,
# through its orderly path, with every line written so far in the file.
#   lost_display_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
source "$here/drive_lib.sh"
work=$(mktemp -d /tmp/qp_e2e_XXXXXX)
start_xvfb
trap 'stop_xvfb; rm -rf "$work"' EXIT
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
fail() { echo "FAIL: $*" >&2; exit 1; }

start_app "$app"
choose_target "$work/rec.txt"
xdotool mousemove $(scr 1058 136) click 3
sleep 1.5
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
for _ in $(seq 1 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end when its display went away"
APP_PID=
n=$(wc -l <"$work/rec.txt")
[[ $n -ge 25 ]] || fail "only $n lines kept"
bad=$(grep -cvP '^0\.500000\t0\.500000\r$' "$work/rec.txt" || true)
[[ $bad -eq 0 ]] || fail "$bad unexpected lines: $(grep -vP '^0\.500000\t0\.500000\r$' "$work/rec.txt" | head -3 | tr '\r\t' ' ,')"
echo "lost display: kept $n lines"
echo "PASS"
