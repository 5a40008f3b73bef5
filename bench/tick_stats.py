#!/usr/bin/env python3
"""Figures of the tick bench (bench/tick_bench.sh) from the notes of the
preloaded tick hook (bench/tick_hook.c) and the sample files.

    tick_stats.py MANIFEST

MANIFEST holds tab-separated rows written by the bench script:
    tick KIND RUN PERIOD_MS HOOK_FILE T0 T1 LINES CPU_PCT XVFB_PCT
    figure NAME VALUE
T0 and T1 (realtime seconds) bound the recording: only pointer queries in
between count. KIND "tool" and "floor" pair up by RUN for the alternating
runs at 1 ms ("other", another build of the tool, beside them); "drive" is
the tool's run through menu, about box and drag.

Which queries are ticks: the queries are grouped by thread and, where the
hook unwound the stack, by call path; the largest group is the tick stream
(a pointer query made for a mouse motion event, say, falls into another).

Tick error: the schedule's phase is the median of the ticks' offsets from
the period grid. Each tick belongs to the last deadline at or before it (up
to a quarter period early counts as that deadline), except that ticks coming
in a bunch after a stall are catch-up ticks of the deadlines just before: a
tick belongs to at most the deadline before the next tick's. Its error is
its time minus its deadline. Ticks expected: the deadlines from the first
tick's to the last's. On time: the share of those deadlines whose tick came
less than half a period after them (a deadline without a query of its own,
a catch-up line's, is not on time); readings per second: the ticks over the
expected deadlines' span. The tool states the same two figures of itself
in its sidecar ("OnTimeShare", "ReadingsPerSecond"), from its own clock.
"""
import json
import math
import os
import statistics
import struct
import sys

HEADER = struct.Struct("<8sQqI36x")
RECORD = struct.Struct("<QII")


def read_hook(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, count, offset_ns, depth = HEADER.unpack_from(data, 0)
    if magic != b"TICKHOOK":
        raise ValueError(f"{path}: not a tick hook file")
    n = min(count, (len(data) - HEADER.size) // RECORD.size)
    records = [RECORD.unpack_from(data, HEADER.size + i * RECORD.size) for i in range(n)]
    return offset_ns, [r for r in records if r[0] != 0]


def percentile(values, p):
    if not values:
        return float("nan")
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def analyse(hook, period_ms, t0, t1, lines):
    offset_ns, records = read_hook(hook)
    lo = int(t0 * 1e9) - offset_ns
    hi = int(t1 * 1e9) - offset_ns
    groups = {}
    for t, tid, key in records:
        if lo <= t <= hi:
            groups.setdefault((tid, key), []).append(t)
    out = {"calls": sum(len(g) for g in groups.values()), "groups": len(groups)}
    if not groups:
        return out
    ticks = sorted(max(groups.values(), key=len))
    out["other"] = out["calls"] - len(ticks)
    p = period_ms * 1e6
    first = ticks[0]
    residuals = [((t - first + p / 2) % p) - p / 2 for t in ticks]
    phase = first + statistics.median(residuals)
    # Each tick's deadline: the last one at or before it, unless the ticks
    # after it came in a bunch, which makes them catch-up ticks of the
    # deadlines just before (a tick that was dropped leaves a hole instead).
    ks = [math.floor((t - phase) / p + 0.25) for t in ticks]
    for i in range(len(ks) - 2, -1, -1):
        ks[i] = min(ks[i], ks[i + 1] - 1)
    errors = [(t - phase - k * p) / 1e6 for t, k in zip(ticks, ks)]
    gaps = [(b - a) / 1e6 for a, b in zip(ticks, ticks[1:])]
    expected = ks[-1] - ks[0] + 1
    out.update(
        ticks=len(ticks),
        expected=expected,
        taken_hook=100.0 * min(len(ticks), expected) / expected,
        taken_file=100.0 * lines / expected,
        err_p99=percentile(errors, 0.99),
        err_p999=percentile(errors, 0.999),
        gap_p999=percentile(gaps, 0.999) if gaps else float("nan"),
        gap_max=max(gaps) if gaps else float("nan"),
        on_time=100.0 * sum(1 for e in errors if e < period_ms / 2) / expected,
        readings_per_s=len(ticks) * 1000.0 / (expected * period_ms),
    )
    return out


def sidecar_entry(hook):
    """The last recording's entry in the sidecar beside a run's sample file
    (NAME.bin -> NAME.json), or {} (the floor writes none)."""
    path = os.path.splitext(hook)[0] + ".json"
    try:
        with open(path, encoding="utf-8") as f:
            recordings = json.load(f).get("Recordings", [])
        return recordings[-1] if recordings else {}
    except (OSError, ValueError):
        return {}


def med(rows, key):
    vals = [r[key] for r in rows if key in r]
    return statistics.median(vals) if vals else float("nan")


def main():
    ticks, figures = [], {}
    with open(sys.argv[1]) as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if cols[0] == "tick":
                kind, run, period, hook, t0, t1, lines, cpu, xvfb = cols[1:10]
                r = analyse(hook, float(period), float(t0), float(t1), int(lines))
                r.update(kind=kind, run=int(run), period=float(period), lines=int(lines), cpu=float(cpu),
                         xvfb=float(xvfb))
                entry = sidecar_entry(hook)
                timing = entry.get("Timing", {})
                if "Scheduling" in entry:
                    r["scheduling"] = entry["Scheduling"]
                if "OnTimeShare" in timing:
                    r["own_on_time"] = 100.0 * timing["OnTimeShare"]
                    r["own_readings_per_s"] = timing["ReadingsPerSecond"]
                ticks.append(r)
            elif cols[0] == "figure":
                figures[cols[1]] = cols[2]

    print("per run:")
    for r in ticks:
        print(f"  {r['kind']:<5} run {r['run']} at {r['period']:g} ms: CPU {r['cpu']:.2f} % (Xvfb {r['xvfb']:.2f} %), "
              f"{r.get('ticks', 0)} ticks of {r.get('expected', 0)} expected, {r['lines']} lines, "
              f"{r.get('other', 0)} other queries in {r.get('groups', 0)} groups; "
              f"on time {r.get('on_time', float('nan')):.2f} %; "
              f"error p99 {r.get('err_p99', float('nan')):.3f} ms, p99.9 {r.get('err_p999', float('nan')):.3f} ms; "
              f"gap p99.9 {r.get('gap_p999', float('nan')):.3f} ms, max {r.get('gap_max', float('nan')):.3f} ms")
        if "scheduling" in r:
            print(f"    its sidecar: scheduling {json.dumps(r['scheduling'])}")
        if "own_on_time" in r:
            print(f"    its sidecar: on time {r['own_on_time']:.2f} %, {r['own_readings_per_s']:.1f} readings a "
                  f"second (the hook: {r.get('readings_per_s', float('nan')):.1f})")
        if r.get("ticks", 0) > r["lines"] + 2:
            print("    (more pointer queries than lines: the program asks outside the recording too, or lost "
                  "lines; the file's share is then too low)")
        if r.get("ticks", 0) < 0.5 * r["lines"]:
            print("    (far fewer pointer queries than lines: the program asks the server in a way the hook "
                  "does not see; trust the file's share only)")

    tool = [r for r in ticks if r["kind"] == "tool"]
    other = [r for r in ticks if r["kind"] == "other"]
    floor = [r for r in ticks if r["kind"] == "floor"]
    drive = [r for r in ticks if r["kind"] == "drive"]
    ratios = []
    for t in tool:
        for f in floor:
            if f["run"] == t["run"] and f["cpu"] > 0:
                ratios.append(t["cpu"] / f["cpu"])
    ratio = statistics.median(ratios) if ratios else float("nan")
    seconds = figures.get("seconds", "?")
    print()
    if "load_before" in figures:
        print(f"load average before / after: {figures['load_before']} / {figures.get('load_after', '?')}")
        print()
    print(f"| at 1 ms, {seconds} s, median of {len(tool)} alternating runs | the tool | floor (bare poller) |")
    print("|---|---|---|")
    print(f"| CPU of a core (user + system) | {med(tool, 'cpu'):.2f} % | {med(floor, 'cpu'):.2f} % "
          f"(tool / floor: {ratio:.2f}x) |")
    print(f"| Xvfb's CPU meanwhile | {med(tool, 'xvfb'):.2f} % | {med(floor, 'xvfb'):.2f} % |")
    print(f"| ticks taken: pointer queries / file lines | {med(tool, 'taken_hook'):.2f} % / "
          f"{med(tool, 'taken_file'):.2f} % | {med(floor, 'taken_hook'):.2f} % / {med(floor, 'taken_file'):.2f} % |")
    print(f"| on time (query under half a period after its deadline) | {med(tool, 'on_time'):.2f} % | "
          f"{med(floor, 'on_time'):.2f} % |")
    print(f"| tick error p99 / p99.9 | {med(tool, 'err_p99'):.3f} / {med(tool, 'err_p999'):.3f} ms | "
          f"{med(floor, 'err_p99'):.3f} / {med(floor, 'err_p999'):.3f} ms |")
    print(f"| longest interval | {med(tool, 'gap_max'):.2f} ms | {med(floor, 'gap_max'):.2f} ms |")
    if drive:
        print(f"| at 5 ms through system menu, about box and caption drag ({len(drive)} runs): "
              f"ticks taken (queries / lines) | {med(drive, 'taken_hook'):.2f} % / {med(drive, 'taken_file'):.2f} % | |")
        print(f"| ... p99.9 interval / longest | {med(drive, 'gap_p999'):.2f} / {med(drive, 'gap_max'):.2f} ms | |")
    if "own_on_time" in (tool[0] if tool else {}):
        print(f"| on time as the tool's sidecar states it (Timing) | {med(tool, 'own_on_time'):.2f} % | |")
    if other:
        print()
        print(f"| at 1 ms, {seconds} s, median of {len(tool)} runs in turns | the tool | the other build | floor |")
        print("|---|---|---|---|")
        for key, label, fmt in (("cpu", "CPU of a core", "{:.2f} %"),
                                ("on_time", "on time (from outside)", "{:.2f} %"),
                                ("own_on_time", "on time (its sidecar)", "{:.2f} %"),
                                ("taken_hook", "ticks taken (pointer queries)", "{:.2f} %"),
                                ("err_p99", "tick error p99", "{:.3f} ms")):
            cells = [fmt.format(med(rows, key)) if any(key in r for r in rows) else ""
                     for rows in (tool, other, floor)]
            print(f"| {label} | " + " | ".join(cells) + " |")
        for name, rows in (("the tool", tool), ("the other build", other)):
            per = [r["cpu"] / f["cpu"] for r in rows for f in floor if f["run"] == r["run"] and f["cpu"] > 0]
            if per:
                print(f"{name} / floor, CPU: {statistics.median(per):.2f}x (per run "
                      + ", ".join(f"{x:.2f}" for x in per) + ")")
    load = {k: [r for r in ticks if r["kind"] == k] for k in ("loadtool", "loadtoolnrt", "loadfloor", "loadfloorrt")}
    if any(load.values()):
        print()
        print(f"| at 1 ms under two busy processes, median of {len(load['loadtool'])} rounds | the tool | "
              "the tool, --no-realtime | floor | floor under chrt -f |")
        print("|---|---|---|---|---|")
        for key, label, fmt in (("on_time", "on time (from outside)", "{:.2f} %"),
                                ("own_on_time", "on time (the tool's sidecar)", "{:.2f} %"),
                                ("taken_hook", "ticks taken (pointer queries)", "{:.2f} %"),
                                ("cpu", "CPU of a core", "{:.2f} %"),
                                ("err_p99", "tick error p99", "{:.3f} ms")):
            cells = [fmt.format(med(load[k], key)) if any(key in r for r in load[k]) else ""
                     for k in ("loadtool", "loadtoolnrt", "loadfloor", "loadfloorrt")]
            print(f"| {label} | " + " | ".join(cells) + " |")
    names = [("cpu_idle", "CPU idle (the 50 ms timer running)", " %"),
             ("cpu_50", "CPU recording at 50 ms", " %"),
             ("rss_10", "VmRSS at 10 s of a 1 ms recording", " KiB"),
             ("rss_long", f"VmRSS at {figures.get('rss_long_s', '?')} s of it", " KiB")]
    for key, label, unit in names:
        if key in figures:
            floor50 = f"{figures['cpu_50_floor']} %" if key == "cpu_50" and "cpu_50_floor" in figures else ""
            print(f"| {label} | {figures[key]}{unit} | {floor50} |")


if __name__ == "__main__":
    main()
