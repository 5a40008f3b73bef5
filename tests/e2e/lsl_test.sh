#!/usr/bin/env bash
# The lab streaming layer end to end, in a private network namespace (only
# the loopback; the script runs itself again inside one, and skips with
# exit 77 where none can be made): the real program with --lsl --control
# under Xvfb; the tests' own inlet (tests/lsl/lsl_test_reader) takes both
# streams from before a labelled recording at 5 ms, with a left press and a
# control event, until the tool quits:
#  1. one trajectory sample per file line of the recording, with the
#     file's values, stamps one period apart within 1 microsecond, the
#     Buttons channel 1 from the line the sidecar lists the press at
#  2. the events stream: start (label, first line, the first sample's
#     stamp), the button press at its line's stamp, the event, the stop
#  3. the sidecar's Lsl: the stream's source_id and the first stamp
#   lsl_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z "${QP_LSL_E2E_INSIDE:-}" ]]; then
    QP_LSL_E2E_INSIDE=1 exec "$here/../lsl/in_private_net.sh" bash "$0" "$@"
fi
if [[ -n "${QP_NO_PRIVATE_NET:-}" ]]; then
    echo "SKIP: $QP_NO_PRIVATE_NET" >&2
    exit 77
fi
reader="$(dirname "$app")/tests/lsl/lsl_test_reader"
[[ -x "$reader" ]] || { echo "FAIL: $reader is not built" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start
fail() { echo "FAIL: $*" >&2; [[ -n "${APP_LOG:-}" ]] && cat "$APP_LOG" >&2; exit 1; }

sock="$work/ctl.sock"
send() { "$app" --control "$sock" --send "$1" >/dev/null || fail "$1 went unanswered"; }

# The period from the start: a new one makes the trajectory stream again,
# which ends an inlet's feed.
start_app "$app" --lsl --control "$sock" --period 5
"$reader" "name='quillPath1_v1'" double64 3 "$work/ready.trajectory" >"$work/trajectory.jsonl" 2>"$work/reader.err" &
traj_pid=$!
"$reader" "name='quillPath1_v1 events'" string 1 "$work/ready.events" >"$work/events.jsonl" 2>>"$work/reader.err" &
events_pid=$!
at_exit "kill $traj_pid $events_pid 2>/dev/null"
until_true 20 test -e "$work/ready.trajectory" -a -e "$work/ready.events" ||
    fail "the inlet found no streams: $(cat "$work/reader.err")"

send '{"cmd":"target","path":"'"$work"'/lsl.txt"}'
xdotool mousemove 300 800
send '{"cmd":"start","label":"trial A"}'
sleep 0.4
xdotool mousedown 1
sleep 0.3
xdotool mousemove 700 900
send '{"cmd":"event","label":"cue"}'
sleep 0.3
xdotool mouseup 1
sleep 0.3
send '{"cmd":"stop"}'
sleep 0.3
send '{"cmd":"quit"}'
status=0
wait "$APP_PID" || status=$?
APP_PID=
[[ $status -eq 0 ]] || fail "quit ended the tool with $status"
wait "$traj_pid" || fail "the trajectory's inlet: $(cat "$work/reader.err")"
wait "$events_pid" || fail "the events' inlet: $(cat "$work/reader.err")"

python3 - "$work/lsl.txt" "$work/lsl.json" "$work/trajectory.jsonl" "$work/events.jsonl" "$work/ready.trajectory" <<'PY' ||
import json, re, sys
lines = open(sys.argv[1], newline="").read().split("\r\n")[:-1]
rec = json.load(open(sys.argv[2]))["Recordings"][0]
samples = [json.loads(l) for l in open(sys.argv[3])]
events = [json.loads(l) for l in open(sys.argv[4])]
info = open(sys.argv[5]).read()

# 1. every line, its values, its stamp, its buttons
assert len(samples) == len(lines) == rec["LineCount"], (len(samples), len(lines), rec["LineCount"])
for i, (s, l) in enumerate(zip(samples, lines)):
    assert "%f\t%f" % (s[1], s[2]) == l, (i, s, l)
for a, b in zip(samples, samples[1:]):
    assert abs(b[0] - a[0] - 0.005) < 1e-6, (a, b)
presses = [b for b in rec["Buttons"] if b["Button"] == "left"]
assert [p["Down"] for p in presses] == [True, False], rec["Buttons"]
down, up = (p["Line"] - rec["FirstLine"] for p in presses)
assert [s[3] for s in samples] == [0] * down + [1] * (up - down) + [0] * (len(samples) - up), [s[3] for s in samples]

# 2. the events, each at its stamp
told = [json.loads(e[1]) for e in events]
kinds = [t["event"] for t in told]
assert kinds == ["start", "button", "event", "button", "stop"], told
start, press, event, release, stop = told
assert start == {"event": "start", "recording": 1, "label": "trial A", "firstLine": 1}, start
assert events[0][0] == samples[0][0], (events[0], samples[0])
assert press == {"event": "button", "recording": 1, "line": presses[0]["Line"], "button": "left", "down": True}, press
assert events[1][0] == samples[down][0]
assert release["down"] is False and events[3][0] == samples[up][0], (release, events[3])
assert event["label"] == "cue" and event["recording"] == 1 and isinstance(event["line"], int), event
assert stop == {"event": "stop", "recording": 1, "reason": "command", "lineCount": len(lines)}, stop
assert samples[-1][0] <= events[4][0], (samples[-1], events[4])

# 3. the sidecar names the stream and its clock
source_id = re.search(r"<source_id>(.*)</source_id>", info).group(1)
assert rec["Lsl"]["SourceId"] == source_id, (rec["Lsl"], source_id)
assert rec["Lsl"]["FirstDeadlineLslTime"] == samples[0][0], (rec["Lsl"], samples[0])
assert rec["Lsl"]["DroppedSamples"] == 0, rec["Lsl"]
print("lsl: %d samples, %d events" % (len(samples), len(events)))
PY
    fail "the streams do not match the file and its sidecar"
