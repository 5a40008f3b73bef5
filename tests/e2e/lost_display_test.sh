#!/usr/bin/env bash
# The X server goes away during a recording: the program must end by itself,
# through its orderly path, with every line written so far in the file.
#   lost_display_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

start_app "$app"
choose_target "$work/rec.txt"
xdotool mousemove $(scr 1058 136) click 3
sleep 1.5
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
until_app_ends 10 || fail "the program did not end when its display went away"
n=$(wc -l <"$work/rec.txt")
[[ $n -ge 25 ]] || fail "only $n lines kept"
bad=$(grep -cvP '^0\.500000\t0\.500000\r$' "$work/rec.txt" || true)
[[ $bad -eq 0 ]] || fail "$bad unexpected lines: $(grep -vP '^0\.500000\t0\.500000\r$' "$work/rec.txt" | head -3 | tr '\r\t' ' ,')"
echo "lost display: kept $n lines"
echo "PASS"
