#!/usr/bin/env bash
# The built-in validation with the real program under Xvfb:
#  1. --validate --period 2 --duration 5 exits 0 and reports every one of
#     its 2500 lines passed, with the recording's timing figures; the
#     pointer is back where it was, and the temporary folder is gone.
#  2. a server without the XTest extension: exit 2, "needs an X11 session".
#   validate_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

# --- 1. every line passes
mkdir "$work/tmp"
xdotool mousemove 321 123
rc=0
TMPDIR="$work/tmp" timeout 60 "$app" --validate --period 2 --duration 5 >"$work/out" 2>"$work/err" || rc=$?
cat "$work/out"
[[ $rc -eq 0 ]] || fail "exit status $rc: $(cat "$work/err")"
grep -q "^Validation at 2 ms: 2500 lines" "$work/out" || fail "not 2500 lines checked"
grep -q "^  matching no move:          0$" "$work/out" || fail "lines matched no move"
grep -q "^  Timing: ReadingsPerSecond " "$work/out" || fail "no timing figures of the recording"
grep -q "^Every line passed.$" "$work/out" || fail "no verdict"
[[ -z "$(ls -A "$work/tmp")" ]] || fail "left behind: $(ls -A "$work/tmp")"
where=$(xdotool getmouselocation)
[[ "$where" == "x:321 y:123 "* ]] || fail "the pointer is at $where, not back at 321, 123"

# --- 2. a server that cannot move the pointer
stop_xvfb
numfile="$work/display"
# Made here: the background Xvfb's redirection may come after the first read.
: >"$numfile"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -extension XTEST 3>"$numfile" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$numfile")
    [[ -n "$n" ]] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=":$n"
rc=0
TMPDIR="$work/tmp" timeout 60 "$app" --validate --period 2 --duration 1 >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 2 ]] || fail "exit status $rc without XTest: $(cat "$work/err")"
grep -q "needs an X11 session" "$work/err" || fail "unexplained: $(cat "$work/err")"
[[ -z "$(ls -A "$work/tmp")" ]] || fail "left behind: $(ls -A "$work/tmp")"
echo "validate: all passed"
