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
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
# The save dialog in Korean.
export LC_ALL=ko_KR.UTF-8

# --- 1. SIGKILL during a recording at 50 ms
start_app "$app"
choose_target "$work/killed.txt"
xdotool mousemove $(scr 1058 136) click 3
t0=$(now_ms)
sleep 5
t1=$(now_ms)
kill_app KILL
n=$(wc -l <"$work/killed.txt")
want=$(((t1 - t0) / 50 - 2))
[[ $n -ge $want ]] || fail "SIGKILL left $n lines, at least $want expected"
whole_lines "$work/killed.txt"
echo "SIGKILL after $((t1 - t0)) ms: $n whole lines (at least $want)"

# --- 2. a disk that fills at 1 ms
if small_disk; then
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
    until_app_ends 5 || fail "Escape did not end the tool after a full disk"
    whole_lines "$mnt/rec.txt"
    echo "full disk: one message, $(wc -l <"$mnt/rec.txt") whole lines, Escape ended the tool"
    unmount_small_disk
else
    echo "full disk: skipped (needs root and tmpfs)"
fi

# --- 3. a named pipe as target
mkfifo "$work/pipe.txt"
start_app "$app"
save_as "$work/pipe.txt" exists
t0=$(now_ms)
while [[ $(tool_windows) -lt 2 ]]; do
    (($(now_ms) - t0 < 1000)) || fail "no message within a second for a named pipe"
    sleep 0.05
done
echo "named pipe: message after $(($(now_ms) - t0)) ms"
xdotool key Return
sleep 0.5
xdotool key Escape
until_app_ends 5 || fail "Escape did not end the tool after a named pipe"
echo "PASS"
