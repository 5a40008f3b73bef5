#!/usr/bin/env python3
"""Every recorded line of a sample file with its time, from the sidecar.

    python3 sample_times.py trials.txt trials.json

prints one row per line: the recording's number, the file line, the line's
deadline (UTC), X, Y, and "late" when its reading was taken late. A line's
deadline is

    StartDateTime + (line - FirstLine + ticks skipped before it) x SamplingPeriodMs

Only the standard library is needed.
"""
import datetime as dt
import json
import sys


def samples(sample_path, sidecar_path):
    """Yield (recording, line, time, x, y, late) for every recorded line."""
    with open(sidecar_path, encoding="utf-8") as f:
        side = json.load(f)
    with open(sample_path, "rb") as f:
        lines = f.read().split(b"\r\n")[:-1]  # every line ends with CR LF
    for number, rec in enumerate(side["Recordings"], 1):
        start = dt.datetime.fromisoformat(rec["StartDateTime"].replace("Z", "+00:00"))
        period = dt.timedelta(milliseconds=rec["SamplingPeriodMs"])
        first = rec["FirstLine"]
        late = {r["FirstLine"] + k for r in rec.get("LateRuns", []) for k in range(r["Count"])}
        skips = rec.get("SkippedTicks", [])
        for line in range(first, first + rec["LineCount"]):
            skipped = sum(s["Count"] for s in skips if first <= s["AfterLine"] < line)
            x, y = map(float, lines[line - 1].split(b"\t"))
            yield number, line, start + (line - first + skipped) * period, x, y, line in late


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    for rec, line, time, x, y, late in samples(sys.argv[1], sys.argv[2]):
        print(rec, line, time.isoformat(timespec="milliseconds").replace("+00:00", "Z"), f"{x:.6f}", f"{y:.6f}", "late" if late else "")
