#!/usr/bin/env bash
# The sample file when things go wrong, with the real program under Xvfb:
#  1. SIGKILL after about 5 s of recording at 50 ms: the lines of every tick
#     but the last ones are in the file, all whole.
#  2. (root only) a disk that fills during a recording at 1 ms: one message,
#     nothing recording afterwards, no message again, Escape ends the tool,
#     every line whole.
#  3. a named pipe as target: a message within a second, and Escape ends the
#     tool.
#   file_failures_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
source "$here/drive_lib.sh"
work=$(mktemp -d /tmp/qp_e2e_XXXXXX)
mnt=
cleanup() {
    stop_xvfb
    [[ -n "$mnt" ]] && umount "$mnt" 2>/dev/null || true
    rm -rf "$work"
}
start_xvfb
trap cleanup EXIT
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
# The save dialog's titles waited for below are its Korean ones.
export LC_ALL=ko_KR.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }
# Windows titled like the tool: the dialog, and its message boxes.
tool_windows() {
    local w n=0
    for w in $(xdotool search --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == quillPath1_v1 ]] && n=$((n + 1))
    done
    echo "$n"
}
# Waits up to $2 s for the program to end; fails otherwise.
wait_end() {
    for _ in $(seq 1 $(($2 * 10))); do kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID" || true; APP_PID=; return 0; }; sleep 0.1; done
    fail "$1"
}

# --- 1. SIGKILL during a recording at 50 ms
start_app "$app"
choose_target "$work/killed.txt"
xdotool mousemove $(scr 1058 136) click 3
t0=$(now_ms)
sleep 5
t1=$(now_ms)
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
n=$(wc -l <"$work/killed.txt")
want=$(((t1 - t0) / 50 - 2))
[[ $n -ge $want ]] || fail "SIGKILL left $n lines, at least $want expected"
whole_lines "$work/killed.txt"
echo "SIGKILL after $((t1 - t0)) ms: $n whole lines (at least $want)"

# --- 2. a disk that fills at 1 ms
if [[ $(id -u) -eq 0 ]] && mkdir -p "$work/small" && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
    mnt="$work/small"
    head -c $((15 * 4096)) /dev/zero >"$mnt/filler"  # one page of 16 left
    # The sidecar would take the last free page itself: this is about the
    # sample file alone.
    start_app "$app" --no-sidecar
    set_period 1
    choose_target "$mnt/rec.txt"
    xdotool mousemove $(scr 1000 200) click 3
    for _ in $(seq 1 100); do [[ $(tool_windows) -ge 2 ]] && break; sleep 0.1; done
    [[ $(tool_windows) -eq 2 ]] || fail "no message (or more than one) when the disk filled: $(tool_windows) windows"
    size=$(stat -c %s "$mnt/rec.txt")
    sleep 1
    [[ $(tool_windows) -eq 2 ]] || fail "messages pile up: $(tool_windows) windows"
    [[ $(stat -c %s "$mnt/rec.txt") -eq $size ]] || fail "the recording goes on under the message"
    xdotool key Return
    sleep 1.5
    [[ $(tool_windows) -eq 1 ]] || fail "the message came back: $(tool_windows) windows"
    [[ $(stat -c %s "$mnt/rec.txt") -eq $size ]] || fail "the recording goes on after the message"
    xdotool key Escape
    wait_end "Escape did not end the tool after a full disk" 5
    whole_lines "$mnt/rec.txt"
    echo "full disk: one message, $(wc -l <"$mnt/rec.txt") whole lines, Escape ended the tool"
    umount "$mnt"
    mnt=
else
    echo "full disk: skipped (needs root and tmpfs)"
fi

# --- 3. a named pipe as target
mkfifo "$work/pipe.txt"
start_app "$app"
xdotool mousemove $(scr 139 377) click 1
wait_window "다른 이름으로 저장" >/dev/null
sleep 0.3
xdotool type --delay 10 "$work/pipe.txt"
xdotool key Return
wait_window "다른 이름으로 저장 확인" >/dev/null
sleep 0.3
xdotool key y
t0=$(now_ms)
while [[ $(tool_windows) -lt 2 ]]; do
    (($(now_ms) - t0 < 1000)) || fail "no message within a second for a named pipe"
    sleep 0.05
done
echo "named pipe: message after $(($(now_ms) - t0)) ms"
xdotool key Return
sleep 0.5
xdotool key Escape
wait_end "Escape did not end the tool after a named pipe" 5
echo "PASS"
