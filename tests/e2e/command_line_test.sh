#!/usr/bin/env bash
# Unattended recordings from the command line, with the real program under
# Xvfb and no input at all:
#  1. --period 10 --output F --record --duration 3 ends by itself with exit
#     status 0, 300 whole lines and a sidecar whose entry ended by "duration".
#  2. a target that cannot be used: a message on stderr, exit status 1.
#  3. (root only) the same recording into a file system that fills: exit
#     status 1, a message on stderr, only whole lines.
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
echo "PASS"
