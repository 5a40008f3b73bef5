#!/usr/bin/env bash
# Unattended recordings from the command line, with the real program under
# Xvfb and no input at all:
#  1. --period 10 --output F --record --duration 3 ends by itself with exit
#     status 0, 300 whole lines and a sidecar whose entry ended by "duration".
#  2. a target that cannot be used: a message on stderr, exit status 1.
#  3. (root only) the same recording into a file system that fills: exit
#     status 1, a message on stderr, only whole lines.
#  4. the same under a file-size limit (ulimit -f), started under another
#     name: exit status 1, a message naming the program as itself, only
#     whole lines, the sidecar's entry ended by "write failed".
#  5. the period typed into the edit and applied with the button: only a
#     whole number from 1 to 2147483647 is put in force (the status asked
#     over the control channel after each), anything else is refused with a
#     message and the period in force stays.
#   command_line_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

# --- 1. a fixed-length recording
record_in_work trial.txt 10 3
[[ $rc -eq 0 ]] || fail "exit status $rc: $(cat "$work/err")"
[[ $n -eq 300 ]] || fail "$n lines, 300 expected"
whole_lines "$work/trial.txt"
python3 - "$work/trial.json" <<'PY' || fail "the sidecar does not describe the recording"
import json, sys
doc = json.load(open(sys.argv[1]))
r = doc["Recordings"]
assert len(r) == 1 and r[0]["FirstLine"] == 1 and r[0]["LineCount"] == 300, r
assert r[0]["StopReason"] == "duration" and r[0]["SamplingPeriodMs"] == 10, r
PY
echo "fixed length: exit 0, 300 whole lines, sidecar entry ended by duration"

# --- 2. a target that cannot be used
rc=0
timeout 20 "$app" --output "$work/no/such/folder/x.txt" --record >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 1 ]] || fail "an unusable target gave exit status $rc"
grep -q "no/such/folder/x.txt" "$work/err" || fail "the message does not name the path: $(cat "$work/err")"
echo "unusable target: exit 1, $(head -1 "$work/err")"

# --- 3. a file system that fills during an unattended recording
if small_disk; then
    rc=0
    timeout 60 "$app" --period 1 --output "$mnt/rec.txt" --record --duration 30 --no-sidecar \
        >"$work/out" 2>"$work/err" || rc=$?
    [[ $rc -eq 1 ]] || fail "a full file system gave exit status $rc"
    [[ -s "$work/err" ]] || fail "a full file system gave no message"
    whole_lines "$mnt/rec.txt"
    echo "full file system: exit 1, $(wc -l <"$mnt/rec.txt") whole lines, $(grep -v '^ *$' "$work/err" | head -1)"
    unmount_small_disk
else
    echo "full file system: skipped (needs root and tmpfs)"
fi
# --- 4. a file-size limit. The launcher puts SIGXFSZ back to its default
# before the program starts: a signal ignored by a shell above would be
# inherited and hide a program that leaves it to kill it mid-line. It starts
# the program under another name too: the message names it as itself.
rc=0
(cd "$work" && ulimit -f 16 && exec timeout 60 python3 -c '
import os, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
os.execv(sys.argv[1], ["renamed-qp"] + sys.argv[2:])' "$app" --period 1 --output limited.txt --record --duration 30) \
    >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 1 ]] || fail "a file-size limit gave exit status $rc: $(cat "$work/err")"
grep -q "^quillPath1_v1: .*limited.txt" "$work/err" ||
    fail "a file-size limit gave no message naming the program and the file: $(cat "$work/err")"
whole_lines "$work/limited.txt"
python3 - "$work/limited.json" "$(wc -l <"$work/limited.txt")" <<'PY' || fail "the sidecar does not close the recording"
import json, sys
r = json.load(open(sys.argv[1]))["Recordings"]
assert len(r) == 1 and r[0]["StopReason"] == "write failed", r
assert r[0]["FirstLine"] == 1 and r[0]["LineCount"] == int(sys.argv[2]), (r, sys.argv[2])
PY
echo "file-size limit: exit 1, $(wc -l <"$work/limited.txt") whole lines, $(head -1 "$work/err")"

# --- 5. the period edit's values, applied with the button
sock="$work/control.sock"
start_app "$app" --control "$sock"
# The text typed, the period in force afterwards, whether it is refused.
for case in "20 20 -" "' 7 ' 7 -" "2147483647 2147483647 -" "-5 2147483647 refused" \
    "99999999999 2147483647 refused" "2.5 2147483647 refused" "0 2147483647 refused" \
    "20ms 2147483647 refused" "1 1 -" "abc 1 refused"; do
    eval "set -- $case"
    set_period "$1"
    xdotool mousemove $(scr 139 377) click 1
    if [[ $3 == refused ]]; then
        for _ in $(seq 1 50); do [[ $(tool_windows) -ge 2 ]] && break; sleep 0.1; done
        [[ $(tool_windows) -eq 2 ]] || fail "period '$1': no message"
        sleep 0.3
        xdotool key Return
    fi
    wait_window "$(save_title)" >/dev/null
    [[ $(tool_windows) -eq 1 ]] || fail "period '$1': a message beside the save dialog"
    sleep 0.3
    xdotool key Escape
    for _ in $(seq 1 50); do find_window "$(save_title)" >/dev/null || break; sleep 0.1; done
    got=$("$app" --control "$sock" --send '{"cmd":"status"}' |
        python3 -c 'import json, sys; print(json.load(sys.stdin)["periodMs"])')
    [[ $got == "$2" ]] || fail "period '$1': $got ms in force, $2 expected"
done
kill_app TERM
echo "period edit: whole numbers 1 to 2147483647 applied, the rest refused with the period in force kept"
echo "PASS"
