#!/usr/bin/env bash
# The sidecar of the real program under Xvfb, driven with xdotool:
#  1. a red marker, then two recordings into one file (the second after
#     choosing the file again, which appends): the sidecar parses, lists both
#     recordings in order, their lines account for every line of the file,
#     and the marker is at grid (0.5, 0.5) for a click at client (1058, 136).
#  2. SIGKILL during a recording into a new file, more than 5 s in: its
#     sidecar parses, and its last entry says "recording" with no more lines
#     than the file holds and at most 5 s fewer.
#  3. the program started again on that file (unattended, one second): the
#     stale entry says "interrupted" and holds every line before the new one.
# Every sample line stays well formed throughout.
#   sidecar_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

# One recording: a right click on the grid starts it, another stops it.
record_for() {
    xdotool mousemove $(scr 933 261) click 3
    sleep "$1"
    xdotool click 3
    sleep 0.3
}

start_app "$app"

# --- 1. a marker and two recordings into one file
target="$work/two.txt"
choose_target "$target"
xdotool mousemove $(scr 448 381) click 1   # "R" (1007)
xdotool mousemove $(scr 1058 136) click 1
record_for 1
sleep 1  # a pause between the recordings
choose_target "$target" exists
record_for 1
whole_lines "$target"
python3 - "$target" "$work/two.json" <<'PY' || fail "the sidecar does not describe the two recordings"
import datetime as dt, json, sys
lines = open(sys.argv[1], "rb").read().count(b"\n")
doc = json.load(open(sys.argv[2], encoding="utf-8"))
assert doc["SoftwareName"] == "quillPath1_v1" and doc["SampleFile"] == "two.txt", doc
recs = doc["Recordings"]
assert len(recs) == 2, recs
def start(r):
    return dt.datetime.fromisoformat(r["StartDateTime"].replace("Z", "+00:00"))
# In order: the second starts after the first one's last line.
last_of_first = start(recs[0]) + dt.timedelta(milliseconds=(recs[0]["LineCount"] - 1) * recs[0]["SamplingPeriodMs"])
assert start(recs[1]) > last_of_first, recs
nxt = 1
for r in recs:
    assert r["FirstLine"] == nxt and r["LineCount"] > 0, recs
    assert r["StopReason"] == "right button" and r["SamplingPeriodMs"] == 50, r
    nxt += r["LineCount"]
assert nxt - 1 == lines, (recs, lines)
red = [m for m in doc["Markers"] if m["Colour"] == "red"]
assert len(red) == 1, doc["Markers"]
assert red[0]["ClientPixel"] == [1058, 136] and red[0]["Grid"] == [0.5, 0.5], red
print("two recordings: lines %d+%d of %d, red marker at %s" % (recs[0]["LineCount"], recs[1]["LineCount"], lines, red[0]["Grid"]))
PY

# --- 2. SIGKILL during a recording, more than 5 s in
killed="$work/killed.txt"
choose_target "$killed"
xdotool mousemove $(scr 933 261) click 3
sleep 6.5
kill_app KILL
whole_lines "$killed"
lines_at_kill=$(wc -l <"$killed")
python3 - "$lines_at_kill" "$work/killed.json" <<'PY' || fail "the sidecar after SIGKILL"
import json, sys
lines = int(sys.argv[1])
doc = json.load(open(sys.argv[2], encoding="utf-8"))
r = doc["Recordings"][-1]
assert r["StopReason"] == "recording" and r["FirstLine"] == 1, r
# Saved at least every 5 s: at most 100 lines of 50 ms behind the file.
assert 0 < r["LineCount"] <= lines and lines - r["LineCount"] <= 100, (r, lines)
print("after SIGKILL: the entry says recording with %d of %d lines" % (r["LineCount"], lines))
PY

# --- 3. the same file again: the stale entry becomes "interrupted"
rc=0
timeout 60 "$app" --output "$killed" --record --duration 1 >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 0 ]] || fail "the unattended run gave exit status $rc: $(cat "$work/err")"
whole_lines "$killed"
python3 - "$lines_at_kill" "$(wc -l <"$killed")" "$work/killed.json" <<'PY' || fail "the stale entry was not repaired"
import json, sys
before, lines = int(sys.argv[1]), int(sys.argv[2])
recs = json.load(open(sys.argv[3], encoding="utf-8"))["Recordings"]
assert len(recs) == 2, recs
assert recs[0]["StopReason"] == "interrupted" and recs[0]["LineCount"] == before, (recs, before)
assert recs[1]["FirstLine"] == before + 1 and recs[1]["LineCount"] == 20, recs
assert recs[1]["StopReason"] == "duration" and before + 20 == lines, (recs, lines)
print("started again: interrupted with %d lines, then %d lines" % (before, recs[1]["LineCount"]))
PY
echo "PASS"
