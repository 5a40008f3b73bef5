#!/usr/bin/env bash
# Tick timing of the real program against a floor, both timed from outside.
#
#   bench/tick_bench.sh BUILD_DIR [SECONDS] [RUNS] [LONG_SECONDS]
#
# PARTS (environment) picks the parts below, "pairs drive plain load" by
# default (PARTS=load bench/tick_bench.sh build runs the load rounds alone).
# OTHER (environment), another build folder: its quillPath1_v1 (the build
# before a change, say) takes its turn in each pair of part 1 too, after the
# tool and before the floor, and its figures stand beside the tool's
# (OTHER=old/build PARTS=pairs bench/tick_bench.sh build).
#
# BUILD_DIR holds quillPath1_v1 and bench/{floor_poller,libtick_hook.so}
# (cmake --build BUILD_DIR --target quillPath1_v1 floor_poller tick_hook).
# Under one Xvfb, with the pointer resting on the grid:
#  1. RUNS pairs (3 by default), alternating: the tool recording at 1 ms for
#     SECONDS (10 by default), then the floor program (floor_poller: sleeps to
#     absolute deadlines on the monotonic clock, asks the X server for the
#     pointer, appends a line with write()) for as long. For each: CPU of a
#     core over the recording (user + system time of the process from
#     /proc/PID/stat), Xvfb's CPU over the same span, ticks taken, tick error
#     p99 and p99.9, longest interval between ticks.
#  2. RUNS recordings at 5 ms by the tool alone, while the script opens the
#     system menu (Alt+Space), opens it again by the caption icon and shows
#     the about box from it, then drags the window by its caption: ticks
#     taken, p99.9 interval, longest.
#  3. Without the hook: CPU idle (the 50 ms timer running, no recording) and
#     recording at 50 ms over SECONDS, and the floor's at 50 ms beside it;
#     VmRSS of a 1 ms recording at 10 s and, when LONG_SECONDS is given (60
#     for the goal), at LONG_SECONDS.
#  4. Under load: two CPU-bound processes (yes > /dev/null), started before
#     and ended after this part, on the machine's cores; RUNS rounds at 1 ms
#     for SECONDS each, alternating the tool (asking for real-time
#     scheduling, as it does by default), the tool with --no-realtime, the
#     floor at normal priority and the floor under chrt -f 10 (which needs
#     root or RLIMIT_RTPRIO). For each: the on-time share from outside (the
#     hook), the tool's own from its sidecar and what scheduling it got, CPU.
# The tool is driven as a user would: the period typed into its edit, the
# apply button, a file name typed into the save dialog, a right click to
# start and another to stop. Prints every run, then a table of medians.
#
# How ticks are timed: the preloaded bench/tick_hook.c stands in for Xlib's
# XQueryPointer (and XCB's pointer query, and dlsym lookups of them) and notes
# the monotonic time of every call and its thread; the tick stream is the largest group of calls
# by thread (and, in the 5 ms runs, by call path, since a mouse motion event
# also asks the server for the pointer). The same hook times the tool and the
# floor, whichever thread or connection asks. "Ticks taken" is given twice:
# pointer queries and the file's lines, each against the deadlines between
# the first tick and the last (the file's count also holds catch-up lines
# written without a query of their own).
#
# Why these figures differ from bench/timer_bench.sh and the timer figures in docs/timing.md
# measured inside the process (19 % at 1 ms, 99.9 % of ticks kept): the timer
# probe times its own WM_TIMER handler in a window that does nothing else, so
# no chart paint, no present, no file write, no trail ever delays the next
# tick, and it counts a tick when the handler runs, not when the pointer is
# asked. Here the real tool is timed where the sample is actually taken, with
# all its work per tick and the user's gestures in between, on a machine whose
# other programs run too, and the floor is measured in the same minutes, so
# the ratio tool / floor holds up better than either figure alone. (On a busy
# machine, in the same minutes: the probe kept 90 % of its 1 ms ticks, the
# tool timed here took 67 %.) The CPU share also depends on the span:
# cpu_bench.sh reads it over a window that starts a second after the start
# click.
set -euo pipefail
build=${1:?usage: bench/tick_bench.sh BUILD_DIR [SECONDS] [RUNS] [LONG_SECONDS]}
seconds=${2:-10}
runs=${3:-3}
long=${4:-0}
build=$(cd "$build" && pwd)
other_app=
[[ -n "${OTHER:-}" ]] && other_app=$(cd "$OTHER" && pwd)/quillPath1_v1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timed_run_lib.sh"
timed_run_setup "$build" qp_tick ${other_app:+"$other_app"}
start_xvfb

# share T0 T1 C0 C1: CPU ticks C1 - C0 over the seconds T0..T1, in % of a core
share() { awk -v t0="$1" -v t1="$2" -v c0="$3" -v c1="$4" -v hz="$hz" \
    'BEGIN { printf "%.2f", (c1 - c0) * 100 / hz / (t1 - t0) }'; }
lines_of() { if [[ -f "$1" ]]; then wc -l <"$1"; else echo 0; fi; }
stop_app() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}
# start_hooked NAME DEPTH [ARG...]: the tool (PROGRAM, $app unless set) with
# the hook noting into $work/NAME.bin, with the arguments
start_hooked() {
    local wrapper=$work/$1.sh
    printf '#!/bin/sh\nexec env LD_PRELOAD=%q TICK_HOOK_OUT=%q TICK_HOOK_DEPTH=%q %q "$@"\n' \
        "$hook" "$work/$1.bin" "$2" "${PROGRAM:-$app}" >"$wrapper"
    chmod +x "$wrapper"
    start_app "$wrapper" "${@:3}"
}
# ready PERIOD FILE: period applied, target chosen, pointer resting on the grid
ready() {
    set_period "$1"
    choose_target "$2"
    xdotool mousemove $(scr 1000 200)
    sleep 0.5
}
# The caption's window moved: the client origin is read again.
reorigin() {
    local wx wy
    read -r wx wy < <(window_origin "$(find_window quillPath1_v1)")
    CX=$((wx + 1)); CY=$((wy + 31))
}

tool_run() {  # tool_run RUN [KIND [ARG...]]: KIND "tool" by default
    local kind=${2:-tool}
    local name=$kind$1 t0 t1 t2 c0 c1 x0 x1
    rm -f "$work/$name".*
    start_hooked "$name" 0 "${@:3}" || return 1
    ready 1 "$work/$name.txt" || return 1
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$APP_PID") || return 1; x0=$(cpu_ticks "$XVFB_PID")
    xdotool click 3
    sleep "$seconds"
    c1=$(cpu_ticks "$APP_PID") || return 1; x1=$(cpu_ticks "$XVFB_PID"); t1=$EPOCHREALTIME
    xdotool click 3
    sleep 0.5
    t2=$EPOCHREALTIME
    stop_app
    printf 'tick\t%s\t%s\t1\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$1" "$work/$name.bin" "$t0" "$t2" \
        "$(lines_of "$work/$name.txt")" "$(share "$t0" "$t1" "$c0" "$c1")" "$(share "$t0" "$t1" "$x0" "$x1")" >>"$manifest"
}

# floor_run RUN [KIND [COMMAND...]]: the floor's CPU is counted from its
# start; COMMAND (chrt -f 10, say) runs it
floor_run() {
    local kind=${2:-floor}
    local name=$kind$1 t0 t1 t2 c1 x0 x1 pid
    rm -f "$work/$name".*
    t0=$EPOCHREALTIME; x0=$(cpu_ticks "$XVFB_PID")
    "${@:3}" env LD_PRELOAD="$hook" TICK_HOOK_OUT="$work/$name.bin" "$floor" 1 "$work/$name.txt" &
    pid=$!
    sleep "$seconds"
    c1=$(cpu_ticks "$pid") || return 1; x1=$(cpu_ticks "$XVFB_PID"); t1=$EPOCHREALTIME
    kill -TERM "$pid"; wait "$pid" || return 1
    t2=$EPOCHREALTIME
    printf 'tick\t%s\t%s\t1\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$1" "$work/$name.bin" "$t0" "$t2" \
        "$(lines_of "$work/$name.txt")" "$(share "$t0" "$t1" 0 "$c1")" "$(share "$t0" "$t1" "$x0" "$x1")" >>"$manifest"
}

drive_run() {  # drive_run RUN: 5 ms through menu, about box and caption drag
    local name=drive$1 t0 t1 t2 c0 c1 x0 x1 i
    rm -f "$work/$name".*
    start_hooked "$name" 2 || return 1
    ready 5 "$work/$name.txt" || return 1
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$APP_PID") || return 1; x0=$(cpu_ticks "$XVFB_PID")
    xdotool click 3
    sleep 1
    xdotool key alt+space            # the system menu
    sleep 1
    xdotool key Escape
    sleep 0.5
    xdotool mousemove $(scr 15 -16) click 1   # again, by the caption icon
    sleep 0.5
    xdotool key a                    # its about entry
    for i in $(seq 1 50); do
        find_window "quillPath1_v1 정보" >/dev/null && break
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    ((i < 50)) || { echo "the about box did not appear" >&2; return 1; }
    sleep 1
    xdotool key Return
    for _ in $(seq 1 30); do find_window "quillPath1_v1 정보" >/dev/null || break; sleep 0.1; done
    sleep 0.5
    xdotool mousemove $(scr 400 -16) mousedown 1   # a caption drag, 200 x 100 px
    for i in $(seq 1 20); do xdotool mousemove_relative -- 10 5; sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
    kill -0 "$APP_PID" 2>/dev/null || return 1
    reorigin || return 1
    xdotool mousemove $(scr 1000 200)
    sleep 0.5
    c1=$(cpu_ticks "$APP_PID") || return 1; x1=$(cpu_ticks "$XVFB_PID"); t1=$EPOCHREALTIME
    xdotool click 3
    sleep 0.5
    t2=$EPOCHREALTIME
    stop_app
    printf 'tick\tdrive\t%s\t5\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$work/$name.bin" "$t0" "$t2" \
        "$(lines_of "$work/$name.txt")" "$(share "$t0" "$t1" "$c0" "$c1")" "$(share "$t0" "$t1" "$x0" "$x1")" >>"$manifest"
}

plain_run() {  # CPU idle and at 50 ms, resident memory at 1 ms; no hook
    local t0 t1 c0 c1 start
    local idle cpu50 rss10 rsslong
    rm -f "$work"/plain*
    start_app "$app" || return 1
    sleep 1
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$APP_PID") || return 1; sleep "$seconds"
    c1=$(cpu_ticks "$APP_PID") || return 1; t1=$EPOCHREALTIME
    idle=$(share "$t0" "$t1" "$c0" "$c1")
    ready 50 "$work/plain50.txt" || return 1
    xdotool click 3
    sleep 0.5
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$APP_PID") || return 1; sleep "$seconds"
    c1=$(cpu_ticks "$APP_PID") || return 1; t1=$EPOCHREALTIME
    xdotool click 3
    cpu50=$(share "$t0" "$t1" "$c0" "$c1")
    sleep 0.5
    ready 1 "$work/plain1.txt" || return 1
    start=$SECONDS
    xdotool click 3
    sleep 10
    rss10=$(awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status") || return 1
    if ((long > 10)); then
        sleep $((long > SECONDS - start ? long - (SECONDS - start) : 0))
        rsslong=$(awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status") || return 1
    fi
    printf 'figure\tcpu_idle\t%s\nfigure\tcpu_50\t%s\nfigure\trss_10\t%s\n' "$idle" "$cpu50" "$rss10" >>"$manifest"
    if [[ -n "${rsslong:-}" ]]; then
        printf 'figure\trss_long\t%s\nfigure\trss_long_s\t%s\n' "$rsslong" "$long" >>"$manifest"
    fi
    xdotool click 3
    sleep 0.3
    stop_app
}

floor50_run() {  # the floor's CPU at 50 ms, no hook, to set beside the tool's
    local t0 t1 c0 c1 pid
    "$floor" 50 "$work/floor50.txt" &
    pid=$!
    sleep 1
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$pid") || return 1; sleep "$seconds"
    c1=$(cpu_ticks "$pid") || return 1; t1=$EPOCHREALTIME
    kill "$pid"; wait "$pid" 2>/dev/null || true
    printf 'figure\tcpu_50_floor\t%s\n' "$(share "$t0" "$t1" "$c0" "$c1")" >>"$manifest"
}

# attempt WHAT ARGS...: a run that fails (the program ended, a window did not
# show) is reported with the program's output and made once more.
attempt() {
    local try
    for try in 1 2 3 4; do
        "$@" && return 0
        echo "  $* failed (try $try); the program said: $(cat "${APP_LOG:-/dev/null}" 2>/dev/null)" >&2
        stop_app
        sleep 1
    done
    echo "$* failed four times: no figures from it" >&2
}

# load_start / load_stop: the two busy processes of part 4
busy=()
load_start() {
    local i
    for i in 1 2; do yes >/dev/null & busy+=($!); done
    sleep 1
}
load_stop() {
    # Nothing to end: a bare wait would wait for every child, Xvfb's too.
    ((${#busy[@]})) || return 0
    kill "${busy[@]}" 2>/dev/null || true
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
}
trap 'load_stop; stop_xvfb; rm -rf "$work"' EXIT

parts=" ${PARTS:-pairs drive plain load} "
printf 'figure\tseconds\t%s\nfigure\tload_before\t%s\n' "$seconds" "$(cut -d' ' -f1-3 /proc/loadavg)" >"$manifest"
if [[ $parts == *" pairs "* ]]; then
    for run in $(seq 1 "$runs"); do
        echo "run $run of $runs: tool, ${other_app:+the other build, }then floor, at 1 ms" >&2
        attempt tool_run "$run"
        [[ -n "$other_app" ]] && PROGRAM=$other_app attempt tool_run "$run" other
        attempt floor_run "$run"
    done
fi
if [[ $parts == *" drive "* ]]; then
    for run in $(seq 1 "$runs"); do
        echo "run $run of $runs: 5 ms through menu, about box and drag" >&2
        attempt drive_run "$run"
    done
fi
if [[ $parts == *" plain "* ]]; then
    echo "CPU idle and at 50 ms, memory at 1 ms" >&2
    attempt plain_run
    attempt floor50_run
fi
if [[ $parts == *" load "* ]]; then
    chrt -f 10 true 2>/dev/null || echo "chrt -f is refused here (not root, no RLIMIT_RTPRIO): no floor under chrt -f" >&2
    load_start
    for run in $(seq 1 "$runs"); do
        echo "round $run of $runs under two busy processes: tool, tool --no-realtime, floor, floor under chrt -f" >&2
        attempt tool_run "$run" loadtool
        attempt tool_run "$run" loadtoolnrt --no-realtime
        attempt floor_run "$run" loadfloor
        chrt -f 10 true 2>/dev/null && attempt floor_run "$run" loadfloorrt chrt -f 10
    done
    load_stop
fi
printf 'figure\tload_after\t%s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$manifest"
python3 "$here/tick_stats.py" "$manifest"
