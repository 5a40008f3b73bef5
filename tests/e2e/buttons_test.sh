#!/usr/bin/env bash
# Mouse buttons end to end: the real program under Xvfb records at 5 ms,
# started and stopped through its control socket, while xdotool moves the
# pointer to A, presses the left button, moves to B and releases it, then
# does the same with the middle button (A and B below the window, where a
# press does nothing but be seen):
#  1. the sample file stays two values a line; the sidecar lists the four
#     changes in order, the press lines holding A's values and the release
#     lines B's (within two lines)
#  2. --trajectories gives each line's buttons: 1 from the left press to its
#     release, 2 from the middle press to its release, 0 elsewhere
#  3. the Motion-BIDS export has the buttons channel and the four events;
#     the BIDS validator reports no error
#   buttons_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
validator="$here/../../build-tools/bids-validator/node_modules/.bin/bids-validator"
fail() { echo "FAIL: $*" >&2; [[ -n "${APP_LOG:-}" ]] && cat "$APP_LOG" >&2; exit 1; }

sock="$work/ctl.sock"
send() { "$app" --control "$sock" --send "$1" >/dev/null || fail "$1 went unanswered"; }
A=(300 800) B=(700 950)

start_app "$app" --control "$sock"
send '{"cmd":"target","path":"'"$work"'/clicks.txt"}'
send '{"cmd":"period","ms":5}'
xdotool mousemove "${A[@]}"
send '{"cmd":"start"}'
for button in 1 2; do
    sleep 0.3
    xdotool mousedown "$button"
    sleep 0.3
    xdotool mousemove "${B[@]}"
    sleep 0.3
    xdotool mouseup "$button"
    sleep 0.3
    xdotool mousemove "${A[@]}"
done
sleep 0.3
send '{"cmd":"stop"}'
send '{"cmd":"quit"}'
status=0
wait "$APP_PID" || status=$?
APP_PID=
[[ $status -eq 0 ]] || fail "quit ended the tool with $status"

# --- 1. the file and the sidecar
awk -F'\t' 'NF != 2 { exit 1 }' "$work/clicks.txt" || fail "a line of the sample file is not two values"
python3 - "$work/clicks.txt" "$work/clicks.json" "${A[@]}" "${B[@]}" <<'PY' || fail "the sidecar's buttons"
import json, sys
lines = [tuple(map(float, l.split("\t"))) for l in open(sys.argv[1]).read().splitlines()]
rec = json.load(open(sys.argv[2]))["Recordings"][0]
ax, ay, bx, by = map(int, sys.argv[3:7])
ox, oy = rec["ClientOrigin"]
def grid(x, y):  # the grid's origin at client pixel (933, 261), 250 pixels a unit, y upward
    return (round((x - ox - 933) / 250, 6), round(-(y - oy - 261) / 250, 6))
want = [("left", True, grid(ax, ay)), ("left", False, grid(bx, by)),
        ("middle", True, grid(ax, ay)), ("middle", False, grid(bx, by))]
got = rec["Buttons"]
assert rec["ButtonsAtStart"] == 0, rec["ButtonsAtStart"]
assert [(b["Button"], b["Down"]) for b in got] == [(w[0], w[1]) for w in want], got
assert rec["Timing"]["ButtonChanges"] == 4, rec["Timing"]
first, count = rec["FirstLine"], rec["LineCount"]
for b, (_, _, at) in zip(got, want):
    n = b["Line"]
    assert first < n < first + count, (n, first, count)
    near = [lines[k - 1] for k in range(max(first, n - 2), min(first + count, n + 3))]
    assert any(abs(p[0] - at[0]) < 1e-6 and abs(p[1] - at[1]) < 1e-6 for p in near), (b, at, near)
print("sidecar:", ", ".join(f'{b["Button"]} {"down" if b["Down"] else "up"} at line {b["Line"]}' for b in got))
PY

# --- 2. trajectories
"$app" --trajectories "$work/clicks.txt" >"$work/long.csv" 2>"$work/err" || fail "--trajectories: $(cat "$work/err")"
python3 - "$work/long.csv" "$work/clicks.json" <<'PY' || fail "the trajectories' buttons column"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1])))
rec = json.load(open(sys.argv[2]))["Recordings"][0]
assert len(rows) == rec["LineCount"], (len(rows), rec["LineCount"])
b = [c["Line"] - rec["FirstLine"] for c in rec["Buttons"]]
want = [0] * b[0] + [1] * (b[1] - b[0]) + [0] * (b[2] - b[1]) + [2] * (b[3] - b[2]) + [0] * (len(rows) - b[3])
assert [int(r["buttons"]) for r in rows] == want, "buttons column differs"
PY

# --- 3. Motion-BIDS
[[ -x "$validator" ]] || fail "no BIDS validator at $validator: run tools/install-deps.sh --test"
bids="$work/bids"
"$app" --export-bids "$work/clicks.txt" --bids-dir "$bids" --subject 01 --task click \
    >"$work/out" 2>"$work/err" || fail "export: $(cat "$work/err")"
run="$bids/sub-01/motion/sub-01_task-click_tracksys-cursor_run-1"
awk -F'\t' 'NF != 4 || $4 !~ /^[0-7]$/ { exit 1 }' "${run}_motion.tsv" || fail "the motion rows' buttons"
grep -q '^buttons	n/a	MISC	' "${run}_channels.tsv" || fail "no buttons channel: $(cat "${run}_channels.tsv")"
grep -q '"MotionChannelCount": 4' "${run}_motion.json" || fail "channel count: $(cat "${run}_motion.json")"
[[ $(cut -f3,4 "${run}_events.tsv" | grep -c '^button') -eq 4 ]] || fail "button events: $(cat "${run}_events.tsv")"
[[ $(cut -f3,4 "${run}_events.tsv" | grep '^button' | tr '\t\n' ' ') == \
   "button press left button release left button press middle button release middle " ]] ||
    fail "button events: $(cat "${run}_events.tsv")"
timeout 120 "$validator" --json "$bids" >"$work/report.json" 2>"$work/validator.err" || true
python3 - "$work/report.json" <<'PY' || fail "the validator found errors (or gave no report): $(head -c 2000 "$work/report.json")"
import json, sys
issues = json.load(open(sys.argv[1]))["issues"]
for e in issues["errors"]:
    print("ERROR", e["code"], e["key"], [f["file"]["relativePath"] for f in e["files"] if f.get("file")])
assert not issues["errors"], "errors"
PY
echo "buttons: four changes at A and B, in the trajectories and the BIDS export; the validator reports no error"
