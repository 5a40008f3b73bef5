#!/usr/bin/env bash
# What --lsl costs and how soon its samples arrive, at 1 ms, under Xvfb, in
# a private network namespace of its own (only the loopback; the script runs
# itself again inside one, as the tests do):
#  - in ROUNDS rounds (3 by default), alternating, the tool recording at 1 ms
#    for SECONDS (20 by default) without --lsl and with it, an inlet
#    (lsl_arrival, the tests' own) taking the trajectory stream throughout:
#    the tool's CPU over the recording in % of a core (user + system time
#    from /proc/PID/stat), and with --lsl the delay from each sample's
#    deadline to its arrival at the inlet (median, p99, largest, in ms).
# The recording is driven through the control channel; the pointer rests
# on the grid.
#   bench/lsl_bench.sh [BUILD_DIR, build-bench by default] [SECONDS] [ROUNDS]
# BUILD_DIR holds quillPath1_v1 and bench/lsl_arrival
# (cmake --build BUILD_DIR --target quillPath1_v1 lsl_arrival).
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
seconds=${2:-20}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${QP_LSL_BENCH_INSIDE:-}" ]]; then
    QP_LSL_BENCH_INSIDE=1 exec "$here/../tests/lsl/in_private_net.sh" bash "$0" "$build" "$seconds" "$rounds"
fi
if [[ -n "${QP_NO_PRIVATE_NET:-}" ]]; then
    echo "no private network namespace: $QP_NO_PRIVATE_NET" >&2
    exit 1
fi
source "$here/../tests/e2e/xvfb_lib.sh"
source "$here/../tests/e2e/drive_lib.sh"
work=$(mktemp -d /tmp/qp_lsl_bench_XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb
sock="$work/ctl.sock"
send() { "$build/quillPath1_v1" --control "$sock" --send "$1" >/dev/null; }

# one_run plain|lsl ROUND: prints "MODE cpu P [samples N median_ms ...]"
one_run() {
    local mode=$1 round=$2 extra=() inlet=
    [[ $mode == lsl ]] && extra=(--lsl)
    start_app "$build/quillPath1_v1" --period 1 --control "$sock" "${extra[@]}"
    if [[ $mode == lsl ]]; then
        rm -f "$work/ready"
        "$build/bench/lsl_arrival" quillPath1_v1 "$work/ready" >"$work/arrival" &
        inlet=$!
        until_true 20 test -e "$work/ready" || { echo "the inlet found no stream" >&2; return 1; }
    fi
    xdotool mousemove $(scr 1000 200)
    send '{"cmd":"target","path":"'"$work/run_${mode}_$round.txt"'"}'
    send '{"cmd":"start"}'
    sleep 1
    local cpu
    cpu=$(cpu_percent "$APP_PID" "$seconds")
    send '{"cmd":"stop"}'
    send '{"cmd":"quit"}'
    wait "$APP_PID" || true
    APP_PID=
    local arrival=
    if [[ -n $inlet ]]; then
        wait "$inlet" || true
        arrival=$(cat "$work/arrival")
    fi
    echo "$mode cpu $cpu lines $(wc -l <"$work/run_${mode}_$round.txt") $arrival"
}

for round in $(seq 1 "$rounds"); do
    one_run plain "$round" | tee -a "$work/runs"
    one_run lsl "$round" | tee -a "$work/runs"
done

python3 - "$work/runs" <<'PY'
import statistics, sys
runs = [l.split() for l in open(sys.argv[1])]
def figures(mode, key):
    return [float(r[r.index(key) + 1]) for r in runs if r[0] == mode and key in r]
plain, lsl = figures("plain", "cpu"), figures("lsl", "cpu")
print("medians over %d rounds:" % len(plain))
print("  CPU at 1 ms without --lsl: %.2f %% of a core (%s)" % (statistics.median(plain), ", ".join(map(str, plain))))
print("  CPU at 1 ms with --lsl:    %.2f %% of a core (%s)" % (statistics.median(lsl), ", ".join(map(str, lsl))))
print("  with / without: %.3f" % (statistics.median(lsl) / statistics.median(plain)))
for key in ("median_ms", "p99_ms", "max_ms"):
    v = figures("lsl", key)
    print("  deadline to arrival, %s: %.3f (%s)" % (key, statistics.median(v), ", ".join(map(str, v))))
PY
