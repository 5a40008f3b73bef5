#!/usr/bin/env bash
# The control channel end to end: the real program under Xvfb, driven only
# through its socket with --send (no xdotool once it is up):
#  1. status with no target; a target chosen, 5 ms applied, status ready
#  2. three labelled recordings, each with an event and a marker, status
#     while recording; quit: exit 0 and the socket file gone
#  3. the file holds exactly the lines the replies announced; the sidecar's
#     labels, events (their lines inside their recording) and markers agree
#     with the replies
#  4. a client of another user is closed without a reply, the socket's mode
#     opened to 0666 for it (as root, with runuser -u nobody)
#  5. an existing regular file at the path is refused with exit 1, before
#     any window, and left as it was; a socket left behind is replaced
#  6. the socket file goes at every end the tool controls: SIGTERM, SIGINT,
#     SIGHUP, Escape, a fixed duration reached, the display lost
#   control_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
fail() { echo "FAIL: $*" >&2; [[ -n "${APP_LOG:-}" ]] && cat "$APP_LOG" >&2; exit 1; }

sock="$work/ctl.sock"
replies="$work/replies.jsonl"
# send NAME JSON: one request; its reply is kept under NAME.
send() {
    local reply
    reply=$("$app" --control "$sock" --send "$2") || fail "$2 -> ${reply:-no reply}"
    printf '%s\t%s\n' "$1" "$reply" >>"$replies"
}

# --- 1, 2. a session driven through the socket
start_app "$app" --control "$sock"
[[ -S "$sock" ]] || fail "no socket at $sock"
[[ $(stat -c %a "$sock") == 600 ]] || fail "the socket's mode is $(stat -c %a "$sock"), not 600"
xdotool mousemove $(scr 1058 136)  # the pointer rests on grid (0.5, 0.5)
send status0 '{"cmd":"status"}'
send target '{"cmd":"target","path":"'"$work"'/trials.txt"}'
send period '{"cmd":"period","ms":5}'
send status1 '{"cmd":"status"}'
for trial in 1 2 3; do
    send "start$trial" '{"cmd":"start","label":"trial '"$trial"'","id":'"$trial"'}'
    sleep 0.3
    send "status_rec$trial" '{"cmd":"status"}'
    send "event$trial" '{"cmd":"event","label":"stimulus on"}'
    send "marker$trial" '{"cmd":"marker","colour":"red","grid":[0.5,0.5]}'
    sleep 0.3
    send "stop$trial" '{"cmd":"stop"}'
done
send status2 '{"cmd":"status"}'
if out=$("$app" --control "$sock" --send '{"cmd":"dance"}'); then fail "an unknown command was taken: $out"; fi
[[ $out == *'"ok":false'*'unknown cmd'* ]] || fail "unknown command: $out"
send quit '{"cmd":"quit"}'
status=0
wait "$APP_PID" || status=$?
APP_PID=
[[ $status -eq 0 ]] || fail "quit ended the tool with $status"
[[ ! -e "$sock" ]] || fail "the socket file is left after quit"

# --- 3. the file and the sidecar agree with the replies
whole_lines "$work/trials.txt"
python3 - "$replies" "$work/trials.txt" "$work/trials.json" <<'PY' || fail "the file or the sidecar disagrees with the replies"
import json, sys
replies = {}
for line in open(sys.argv[1], encoding="utf-8"):
    name, text = line.rstrip("\n").split("\t", 1)
    replies[name] = json.loads(text)
    assert replies[name]["ok"] is True, (name, replies[name])
lines = open(sys.argv[2], "rb").read().count(b"\n")
doc = json.load(open(sys.argv[3], encoding="utf-8"))
target = sys.argv[2]

assert replies["status0"] == {"ok": True, "state": "no target", "target": None, "periodMs": 50,
                              "fileLines": 0, "recording": None}, replies["status0"]
assert replies["target"] == {"ok": True, "target": target, "fileLines": 0}, replies["target"]
assert replies["period"]["periodMs"] == 5
assert replies["status1"]["state"] == "ready" and replies["status1"]["periodMs"] == 5
recs, events, markers = doc["Recordings"], doc["Events"], doc["Markers"]
assert len(recs) == 3 and len(events) == 3 and len(markers) == 3, doc
expected_first = 1
for i in range(3):
    n = i + 1
    start, stop = replies[f"start{n}"], replies[f"stop{n}"]
    ev, mk, st = replies[f"event{n}"], replies[f"marker{n}"], replies[f"status_rec{n}"]
    r = recs[i]
    assert start["id"] == n and start["recording"] == n and stop["recording"] == n, (start, stop)
    assert st["state"] == "recording" and st["recording"] == n, st
    assert start["firstLine"] == expected_first == r["FirstLine"], (start, r)
    assert stop["lineCount"] == r["LineCount"] > 0, (stop, r)
    assert stop["lastLine"] == start["firstLine"] + stop["lineCount"] - 1, stop
    assert r["StartDateTime"] == start["startDateTime"], (r, start)
    assert r["Label"] == f"trial {n}" and r["StopReason"] == "command" and r["SamplingPeriodMs"] == 5, r
    e = events[i]
    assert e == {"DateTime": ev["dateTime"], "Recording": n, "Line": ev["line"], "Label": "stimulus on"}, (e, ev)
    assert r["FirstLine"] <= e["Line"] <= stop["lastLine"], (e, r, stop)
    m = markers[i]
    assert m == {"DateTime": mk["dateTime"], "Colour": "red", "ClientPixel": mk["clientPixel"],
                 "Grid": mk["grid"]}, (m, mk)
    assert mk["clientPixel"] == [1058, 136] and mk["grid"] == [0.5, 0.5], mk
    expected_first = stop["lastLine"] + 1
assert lines == expected_first - 1, (lines, expected_first)
assert replies["status2"]["fileLines"] == lines and replies["status2"]["state"] == "ready", replies["status2"]
assert replies["quit"] == {"ok": True}
PY
bad=$(grep -cvP '^0\.500000\t0\.500000\r$' "$work/trials.txt" || true)
[[ $bad -eq 0 ]] || fail "$bad lines are not the resting pointer"

# --- 3b. hostile requests while recording: each refused with a clear error,
#         the recording going on and keeping every line
start_app "$app" --control "$sock"
send h_target '{"cmd":"target","path":"'"$work"'/hostile.txt"}'
send h_start '{"cmd":"start","label":"hostile"}'
# refused WHAT REQUEST TEXT: --send exits 1 and its output names the problem
refused() {
    local out rc=0
    out=$("$app" --control "$sock" --send "$2" 2>&1) || rc=$?
    [[ $rc -eq 1 ]] || fail "$1: exit $rc (${out:0:300})"
    [[ $out == *"$3"* ]] || fail "$1: ${out:0:300}"
}
deep=$(python3 -c 'print("{\"cmd\":\"status\",\"id\":" + "[" * 32000 + "]" * 32000 + "}")')
refused "a line of 64 KiB nested 32,000 deep" "$deep" "deeper than 64"
refused "cmd given twice" '{"cmd":"status","cmd":"quit"}' 'given twice'
refused "lines given twice" '{"cmd":"start","lines":3,"lines":null}' 'given twice'
label=$(head -c 60000 /dev/zero | tr '\0' x)
for _ in 1 2 3; do refused "a 60 KB label" '{"cmd":"event","label":"'"$label"'"}' 'at most 1000 bytes'; done
state=$("$app" --control "$sock" --send '{"cmd":"status"}') || fail "status after the hostile requests: $state"
[[ $state == *'"state":"recording"'* ]] || fail "the recording did not go on: $state"

# --send's own output: a reply it cannot write is lost, and it says so
for how in full closed; do
    rc=0
    if [[ $how == full ]]; then
        "$app" --control "$sock" --send '{"cmd":"status"}' >/dev/full 2>"$work/$how.err" || rc=$?
    else
        "$app" --control "$sock" --send '{"cmd":"status"}' >&- 2>"$work/$how.err" || rc=$?
    fi
    [[ $rc -eq 1 ]] || fail "--send with its output $how: exit $rc"
    grep -q "it is lost" "$work/$how.err" || fail "--send with its output $how: $(cat "$work/$how.err")"
done

# --send to an impostor: a socket another user made in a shared folder gets
# no request, and its answer is never printed as the tool's
if [[ $(id -u) -eq 0 ]] && command -v runuser >/dev/null; then
    shared=$(mktemp -d /tmp/qp_shared_XXXXXX)
    chmod 1777 "$shared"
    runuser -u nobody -- python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(1)
c, _ = s.accept()
c.settimeout(3)
got = b""
try:
    while True:
        d = c.recv(4096)
        if not d:
            break
        got += d
        c.sendall(b"{\"ok\":true,\"state\":\"impostor\"}\n")
except socket.timeout:
    pass
print(len(got))
' "$shared/qp.sock" >"$work/impostor.out" 2>&1 &
    impostor=$!
    for _ in $(seq 50); do [[ -S $shared/qp.sock ]] && break; sleep 0.1; done
    rc=0
    out=$("$app" --control "$shared/qp.sock" --send '{"cmd":"status"}' 2>&1) || rc=$?
    wait "$impostor" || true
    rm -rf "$shared"
    [[ $rc -eq 1 && $out == *"another user"* && $out != *impostor* ]] || fail "an impostor's socket: exit $rc ($out)"
    [[ $(cat "$work/impostor.out") == 0 ]] || fail "the impostor got bytes: $(cat "$work/impostor.out")"
    echo "an impostor's socket: refused, nothing sent"
else
    echo "an impostor's socket: skipped (needs root and runuser)"
fi

send h_stop '{"cmd":"stop"}'
send h_quit '{"cmd":"quit"}'
until_app_ends 20 || fail "quit did not end the tool"
whole_lines "$work/hostile.txt"
python3 - "$work/hostile.txt" "$work/hostile.json" <<'PY' || fail "the hostile session's file or sidecar"
import json, sys
lines = open(sys.argv[1], "rb").read().count(b"\n")
doc = json.load(open(sys.argv[2], encoding="utf-8"))
(r,) = doc["Recordings"]
assert r["Label"] == "hostile" and r["StopReason"] == "command" and r["LineCount"] == lines > 0, (r, lines)
assert doc.get("Events", []) == [], doc.get("Events")
PY
echo "hostile requests while recording: refused, the recording kept"

# --- 4. another user's client is closed without a reply
start_app "$app" --control "$sock"
if [[ $(id -u) -eq 0 ]] && command -v runuser >/dev/null; then
    chmod 0711 "$work"
    chmod 0666 "$sock"
    set +e
    out=$(runuser -u nobody -- "$app" --control "$sock" --send '{"cmd":"quit"}' 2>&1)
    rc=$?
    set -e
    [[ $rc -eq 1 ]] || fail "another user's client ended with $rc: $out"
    [[ $out == *"closed without an answer"* ]] || fail "another user's client: $out"
    kill -0 "$APP_PID" 2>/dev/null || fail "another user's client ended the tool"
    out=$("$app" --control "$sock" --send '{"cmd":"status"}') || fail "the owner is not served: $out"
    echo "another user: closed without a reply"
else
    echo "another user: skipped (needs root and runuser)"
fi

# --- 5. what is at the path decides
"$app" --control "$sock" --send '{"cmd":"quit"}' >/dev/null || fail "quit before the path checks"
until_app_ends 20 || fail "quit did not end the tool"
printf 'not a socket\n' >"$work/file.sock"
before=$(stat -c '%s %Y %a' "$work/file.sock")
set +e
out=$(timeout 20 "$app" --control "$work/file.sock" 2>&1)
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "a regular file at the path: exit $rc ($out)"
[[ $out == *"$work/file.sock"* ]] || fail "the message does not name the path: $out"
[[ $(cat "$work/file.sock") == "not a socket" && $(stat -c '%s %Y %a' "$work/file.sock") == "$before" ]] ||
    fail "the regular file was changed"

python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$sock"  # left behind
[[ -S "$sock" ]] || fail "no stale socket made"
start_app "$app" --control "$sock"
out=$("$app" --control "$sock" --send '{"cmd":"status","id":"stale"}') || fail "the stale socket was not replaced: $out"
set +e
out=$(timeout 20 "$app" --control "$sock" 2>&1)
rc=$?
set -e
[[ $rc -eq 1 && $out == *"another program listens"* ]] || fail "a second tool on a live socket: exit $rc ($out)"

# --- 6. every end the tool controls removes the socket file
ended() {  # ended HOW: the tool has ended and its socket file is gone
    until_app_ends 20 || fail "$1 did not end the tool"
    [[ ! -e "$sock" ]] || fail "the socket file is left after $1"
    echo "$1: socket removed"
}
kill -TERM "$APP_PID"
ended SIGTERM
for sig in INT HUP; do
    start_app "$app" --control "$sock"
    kill "-$sig" "$APP_PID"
    ended "SIG$sig"
done
start_app "$app" --control "$sock"
xdotool key Escape
ended Escape
start_app "$app" --control "$sock" --output "$work/duration.txt" --record --duration 2
ended "a fixed duration"
start_app "$app" --control "$sock"
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
ended "the display lost"
echo "PASS"
