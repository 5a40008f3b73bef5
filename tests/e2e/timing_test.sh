#!/usr/bin/env bash
# The timing figures a recording states of itself against the same figures
# measured from outside: a 4 s unattended recording at 1 ms under Xvfb, with
# the tick bench's hook (bench/tick_hook.c) preloaded to time every pointer
# query. The sidecar's OnTimeShare must agree with the hook's on-time share
# within 2 points, its ReadingsPerSecond with the hook's count within 1 %.
#   timing_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
hook=$(dirname "$app")/bench/libtick_hook_plain.so
[[ -f $hook ]] || fail "no $hook (the tick_hook_plain target)"
stats=$here/../../bench/tick_stats.py

# The hook beside the sanitizers' run-time: it is not the first library, so
# ASan must not insist on coming first.
t0=$EPOCHREALTIME
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD=$hook \
    TICK_HOOK_OUT=$work/run.bin "$app" --period 1 --output "$work/run.txt" --record --duration 4 \
    >"$work/out.txt" 2>&1 || fail "the recording failed: $(cat "$work/out.txt")"
t1=$EPOCHREALTIME

python3 - "$stats" "$work/run.bin" "$t0" "$t1" "$work/run.txt" "$work/run.json" <<'PY' || fail "timing figures disagree"
import importlib.util, json, sys
spec = importlib.util.spec_from_file_location("tick_stats", sys.argv[1])
ts = importlib.util.module_from_spec(spec)
spec.loader.exec_module(ts)
lines = sum(1 for _ in open(sys.argv[5], "rb"))
outside = ts.analyse(sys.argv[2], 1.0, float(sys.argv[3]), float(sys.argv[4]), lines)
entry = json.load(open(sys.argv[6], encoding="utf-8"))["Recordings"][-1]
timing = entry["Timing"]
print(f"lines {lines}; hook: {outside['ticks']} queries, on time {outside['on_time']:.2f} %, "
      f"{outside['readings_per_s']:.1f} a second; sidecar: on time {100 * timing['OnTimeShare']:.2f} %, "
      f"{timing['ReadingsPerSecond']:.1f} a second; {entry.get('Scheduling')}")
ok = abs(100 * timing["OnTimeShare"] - outside["on_time"]) <= 2.0
ok &= entry.get("Scheduling") in ("realtime", "normal")
ok &= abs(timing["ReadingsPerSecond"] / outside["readings_per_s"] - 1) <= 0.01
sys.exit(0 if ok else 1)
PY
echo "timing_test: ok"
