#!/usr/bin/env bash
# What the tool's threads cost per tick, beside the floor (bench/floor_poller)
# and, optionally, beside another build of the tool (the commit before a
# change, say), all in one run under one Xvfb.
#
#   bench/thread_bench.sh BUILD_DIR [OTHER_BUILD_DIR] [SECONDS] [RUNS] [PERIODS]
#
# BUILD_DIR holds quillPath1_v1 and bench/{floor_poller,libtick_hook.so}
# (cmake --build BUILD_DIR --target quillPath1_v1 floor_poller tick_hook);
# OTHER_BUILD_DIR ("" for none) holds its own quillPath1_v1. For each period
# of PERIODS ("1 10 50") and each of RUNS rounds (3), in turns: the tool
# recording for SECONDS (8) with its chart showing, the other build likewise,
# the floor at the same period. Each is measured over SECONDS, from a second
# after the start:
#   CPU of the process and, for the tool, of its sampling thread and of its
#     interface thread (user + system time from /proc/PID/task/TID/stat), in
#     % of a core;
#   system calls of the sampling thread and of the interface thread
#     (perf stat -e raw_syscalls:sys_enter -t TID; the floor's one thread is
#     its sampling thread), per tick (per deadline of the span) and, for the
#     interface thread, per second;
#   the on-time share of the ticks timed from outside by the preloaded
#     bench/tick_hook.c (bench/tick_stats.py says how).
# The pointer rests on the grid; with POINTER=moving it goes round an
# ellipse over the grid (a point every 20 ms, one turn in 2 s) throughout
# each measurement, for the floor too.
# Prints every run, then the medians per program and period, and the ratio
# of each tool's CPU to the floor's. Needs perf and the raw_syscalls
# tracepoint (root or perf_event_paranoid -1); without them the call counts
# are left out.
set -euo pipefail
build=${1:?usage: bench/thread_bench.sh BUILD_DIR [OTHER_BUILD_DIR] [SECONDS] [RUNS] [PERIODS]}
other=${2:-}
seconds=${3:-8}
runs=${4:-3}
periods=${5:-1 10 50}
build=$(cd "$build" && pwd)
[[ -n "$other" ]] && other=$(cd "$other" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timed_run_lib.sh"
timed_run_setup "$build" qp_threads ${other:+"$other/quillPath1_v1"}
perf_ok=0
perf stat -e raw_syscalls:sys_enter -x, -o /dev/null -- true 2>/dev/null && perf_ok=1
((perf_ok)) || echo "perf cannot count raw_syscalls:sys_enter here: no system call counts" >&2
start_xvfb
trap 'stop_xvfb; rm -rf "$work"' EXIT

task_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$2/stat" 2>/dev/null || echo 0; }
share() { awk -v t0="$1" -v t1="$2" -v c0="$3" -v c1="$4" -v hz="$hz" \
    'BEGIN { printf "%.3f", (c1 - c0) * 100 / hz / (t1 - t0) }'; }
# syscalls TID...: system calls of each thread over SECONDS, one per line
# (-1 when not counted)
syscalls() {
    local out=$work/perf.txt tid n
    if ((perf_ok)); then
        perf stat -e raw_syscalls:sys_enter --per-thread -x, -o "$out" -t "$(IFS=,; echo "$*")" -- sleep "$seconds" ||
            : >"$out"
    else
        sleep "$seconds"; : >"$out"
    fi
    for tid in "$@"; do
        n=$(awk -F, -v t="-$tid" '$1 ~ t"$" && $2 ~ /^[0-9]+$/ { print $2 }' "$out" | head -n 1)
        echo "${n:--1}"
    done
}

# move_pointer: round an ellipse round the resting point until killed
move_pointer() {
    local i x y
    while :; do
        for ((i = 0; i < 100; ++i)); do
            read -r x y < <(awk -v i="$i" 'BEGIN { a = i * 6.2831853 / 100; printf "%d %d", 1000 + 250 * cos(a), 200 + 120 * sin(a) }')
            xdotool mousemove $(scr "$x" "$y")
            sleep 0.02
        done
    done
}

# measure KIND RUN PERIOD PID SAMPLER_TID UI_TID: one row of the manifest
measure() {
    local kind=$1 run=$2 period=$3 pid=$4 st=$5 ui=$6 t0 t1 c0 c1 s0 s1 u0 u1 calls mover=
    if [[ "${POINTER:-}" == moving ]]; then
        move_pointer &
        mover=$!
        sleep 0.5
    fi
    t0=$EPOCHREALTIME; c0=$(cpu_ticks "$pid"); s0=$(task_ticks "$pid" "$st"); u0=$(task_ticks "$pid" "$ui")
    mapfile -t calls < <(syscalls "$st" "$ui")
    t1=$EPOCHREALTIME; c1=$(cpu_ticks "$pid"); s1=$(task_ticks "$pid" "$st"); u1=$(task_ticks "$pid" "$ui")
    if [[ -n "$mover" ]]; then
        kill "$mover" 2>/dev/null || true
        wait "$mover" 2>/dev/null || true
        xdotool mousemove $(scr 1000 200)
    fi
    printf 'run\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$run" "$period" "$work/$kind$run-$period.bin" \
        "$t0" "$t1" "$(share "$t0" "$t1" "$c0" "$c1")" "$(share "$t0" "$t1" "$s0" "$s1")" \
        "$(share "$t0" "$t1" "$u0" "$u1")" "${calls[0]}" "${calls[1]}" >>"$manifest"
}

# tool_run KIND BINARY RUN PERIOD
tool_run() {
    local kind=$1 app=$2 run=$3 period=$4 name before after tid st best best_ticks
    name=$kind$run-$period
    rm -f "$work/$name".*
    printf '#!/bin/sh\nexec env LD_PRELOAD=%q TICK_HOOK_OUT=%q %q "$@"\n' "$hook" "$work/$name.bin" "$app" >"$work/$name.sh"
    chmod +x "$work/$name.sh"
    start_app "$work/$name.sh" || return 1
    set_period "$period"
    choose_target "$work/$name.txt"
    xdotool mousemove $(scr 1000 200)
    sleep 0.5
    before=$(ls "/proc/$APP_PID/task")
    xdotool click 3
    sleep 1
    # The sampling thread: of the threads the start made, the busiest.
    st=; best_ticks=-1
    for tid in $(ls "/proc/$APP_PID/task"); do
        grep -qx "$tid" <<<"$before" && continue
        best=$(task_ticks "$APP_PID" "$tid")
        ((best > best_ticks)) && { st=$tid; best_ticks=$best; }
    done
    [[ -n "$st" ]] || { echo "no sampling thread found" >&2; return 1; }
    measure "$kind" "$run" "$period" "$APP_PID" "$st" "$APP_PID"
    xdotool click 3
    sleep 0.5
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

floor_run() {  # floor_run RUN PERIOD
    local name=floor$1-$2 pid
    rm -f "$work/$name".*
    env LD_PRELOAD="$hook" TICK_HOOK_OUT="$work/$name.bin" "$floor" "$2" "$work/$name.txt" &
    pid=$!
    sleep 1
    measure floor "$1" "$2" "$pid" "$pid" "$pid"
    kill -TERM "$pid"; wait "$pid" || true
}

attempt() {
    local try
    for try in 1 2 3; do
        "$@" && return 0
        echo "  $* failed (try $try): $(cat "${APP_LOG:-/dev/null}" 2>/dev/null)" >&2
        [[ -n "${APP_PID:-}" ]] && { kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; APP_PID=; }
        sleep 1
    done
    echo "$* failed three times: no figures from it" >&2
}

: >"$manifest"
for period in $periods; do
    for run in $(seq 1 "$runs"); do
        echo "period $period ms, round $run of $runs" >&2
        attempt tool_run tool "$build/quillPath1_v1" "$run" "$period"
        [[ -n "$other" ]] && attempt tool_run other "$other/quillPath1_v1" "$run" "$period"
        attempt floor_run "$run" "$period"
    done
done

python3 - "$manifest" "$here" <<'EOF'
import statistics, sys
sys.path.insert(0, sys.argv[2])
from tick_stats import analyse

rows = []
with open(sys.argv[1]) as f:
    for line in f:
        c = line.rstrip("\n").split("\t")
        kind, run, period, hook, t0, t1 = c[1], int(c[2]), float(c[3]), c[4], float(c[5]), float(c[6])
        cpu, st_cpu, ui_cpu, st_calls, ui_calls = float(c[7]), float(c[8]), float(c[9]), int(c[10]), int(c[11])
        deadlines = (t1 - t0) * 1000.0 / period
        r = dict(kind=kind, run=run, period=period, cpu=cpu, st_cpu=st_cpu, ui_cpu=ui_cpu,
                 st_calls=st_calls / deadlines if st_calls >= 0 else float("nan"),
                 ui_calls=ui_calls / (t1 - t0) if ui_calls >= 0 else float("nan"))
        r["on_time"] = analyse(hook, period, t0, t1, 0).get("on_time", float("nan"))
        rows.append(r)

print("per run:")
for r in rows:
    ui = "" if r["kind"] == "floor" else \
        f", interface thread {r['ui_cpu']:.2f} % and {r['ui_calls']:.0f} calls/s"
    print(f"  {r['kind']:<5} {r['period']:g} ms run {r['run']}: CPU {r['cpu']:.2f} %, sampling thread "
          f"{r['st_cpu']:.2f} % and {r['st_calls']:.2f} calls/tick{ui}, on time {r['on_time']:.2f} %")

def med(sel, key):
    v = [r[key] for r in sel]
    return statistics.median(v) if v else float("nan")

print("\nmedians (CPU in % of a core; x floor: the program's CPU over the floor's):")
print(f"  {'program':<6} {'period':>6} {'CPU':>7} {'x floor':>7} {'sampl.':>7} {'calls/tick':>10} "
      f"{'interf.':>7} {'calls/s':>8} {'on time':>8}")
for period in sorted({r["period"] for r in rows}):
    floor = med([r for r in rows if r["kind"] == "floor" and r["period"] == period], "cpu")
    for kind in ("tool", "other", "floor"):
        sel = [r for r in rows if r["kind"] == kind and r["period"] == period]
        if not sel:
            continue
        cpu = med(sel, "cpu")
        ui = ("-", "-") if kind == "floor" else (f"{med(sel, 'ui_cpu'):.2f}", f"{med(sel, 'ui_calls'):.0f}")
        print(f"  {kind:<6} {period:>4g}ms {cpu:>7.2f} {cpu / floor if floor else float('nan'):>7.2f} "
              f"{med(sel, 'st_cpu'):>7.2f} {med(sel, 'st_calls'):>10.2f} {ui[0]:>7} {ui[1]:>8} "
              f"{med(sel, 'on_time'):>8.2f}")
EOF
