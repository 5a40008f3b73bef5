"""Reading a sample file and its sidecar back, for analyses.

A line's time is its place in its recording times the period, later by the
ticks skipped before it (a suspended machine): the times `--trajectories`
prints, in ms from the recording's first deadline.
"""

import datetime
import json
import math
import os

__all__ = ["Recording", "read_recordings", "sidecar_path", "window_pixel", "UNITS"]

PROGRAM = "quillPath1_v1"
_BUTTON_BITS = {"left": 1, "middle": 2, "right": 4}
UNITS = ("grid", "window", "screen")

# The grid's place in the window's client area: its origin's logical pixel
# and the pixels per grid unit.
_ORIGIN_X, _ORIGIN_Y, _PER_UNIT = 933, 261, 250


def _exact_pixel(pixel, value, forward):
    """The pixel nearest `pixel` when the file's mapping of it writes
    `value` ("%f" read back); `pixel` as it is otherwise."""
    nearest = round(pixel)
    if abs(nearest) <= 2147483647 and float("%f" % forward(nearest)) == value:
        return float(nearest)
    return pixel


def window_pixel(x, y, scale=1):
    """A line's values (grid units) as device pixels of the window's client
    area: the exact inverse of the mapping the tool writes lines with."""
    px = _exact_pixel((x * _PER_UNIT + _ORIGIN_X) * scale, x, lambda p: (p / scale - _ORIGIN_X) / _PER_UNIT)
    py = _exact_pixel((_ORIGIN_Y - y * _PER_UNIT) * scale, y, lambda p: (p / scale - _ORIGIN_Y) / -_PER_UNIT)
    return px, py


class Recording:
    """One recording of a sample file.

    number       its number from 1, as --measures and --trajectories count
    label        the label a script's start gave it, or None
    period_ms    its sampling period
    scale        device pixels per logical pixel of the display (1 without)
    start        its first deadline, a UTC datetime (None without sidecar)
    first_line   its first line in the file (from 1)
    stop_reason  why it ended, as the sidecar says (None without sidecar)
    time         per line, ms from its first deadline
    x, y         per line, the position in the units asked for: grid units
                 (y upward), or device pixels of the tool's window or of the
                 screen (y downward); a pixel that wrote the line comes back
                 as that whole number
    buttons      per line, the buttons held (1 left, 2 middle, 4 right),
                 or None where the sidecar does not say
    lsl_time     per line, its deadline on the lab streaming layer's clock
                 in seconds (its sample's stamp), for a recording made with
                 --lsl; None for the others. NaN after a skip whose LslTime
                 the sidecar does not give
    events       the events noted during it, in order: dicts of label,
                 line, index (the line's place in the recording; it may be
                 one past the last), time (that place's time, ms) and
                 date_time
    markers      the markers on the grid during it (every marker of the file
                 placed before its end), in order: dicts of colour, grid
                 (x, y) and date_time
    entry        the sidecar's entry as it stands (a dict; {} without one)

    time, x, y, buttons and lsl_time are lists, or NumPy arrays with
    numpy=True.
    """

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __len__(self):
        return len(self.x)

    def __repr__(self):
        return (f"<Recording {self.number} {self.label!r}: {len(self)} lines at {self.period_ms} ms "
                f"from line {self.first_line}>")


def sidecar_path(sample_file):
    """The sidecar's path beside a sample file: trials.txt -> trials.json,
    a name without extension gets .json added, trials.json -> trials.json.json."""
    path = os.fspath(sample_file)
    head, name = os.path.split(path)
    stem, dot, _ = name.rpartition(".")
    candidate = os.path.join(head, stem + ".json") if dot and stem else path + ".json"
    return path + ".json" if candidate == path else candidate


def _utc(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=datetime.timezone.utc)


def _read_sidecar(path):
    """The sidecar as a dict, or None when there is none of this tool's."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        return None
    try:
        doc = json.loads(raw.decode("utf-8", errors="replace"))
    except ValueError as e:
        if f'"SoftwareName": "{PROGRAM}"'.encode() in raw[:4096]:
            raise ValueError(f"{path}: a sidecar of {PROGRAM} that does not parse: {e}") from e
        return None
    if not isinstance(doc, dict) or doc.get("SoftwareName") != PROGRAM:
        return None  # another program's file of that name
    return doc


def _sample_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    if lines[-1] != b"":
        raise ValueError(f"{path}:{len(lines)}: the last line has no line end (the file was cut short?)")
    return lines[:-1]


def _parse_line(path, number, line):
    fields = line.rstrip(b"\r").split(b"\t")
    try:
        if len(fields) != 2:
            raise ValueError
        x, y = float(fields[0]), float(fields[1])
    except ValueError:
        raise ValueError(f"{path}:{number}: not two numbers separated by a tab: {line[:80]!r}") from None
    if not (abs(x) <= 1e6 and abs(y) <= 1e6):
        raise ValueError(f"{path}:{number}: a value out of -1e6..1e6: {line[:80]!r}")
    return x, y


def _whole(entry, name, where, low=0):
    value = entry.get(name)
    if not isinstance(value, int) or isinstance(value, bool) or value < low:
        raise ValueError(f"{where}: {name} is not a whole number from {low}: {value!r}")
    return value


def read_recordings(sample_file, numpy=False, period=None, units="grid"):
    """Every recording of a sample file, as Recording objects in file order.

    The sidecar beside it (sidecar_path()) says where each recording lies,
    its period and skips. A file without a sidecar of this tool is one
    recording at `period` ms (ValueError without it). A file that disagrees
    with its sidecar, or holds a line that is not two numbers, raises
    ValueError naming the place. With numpy=True the per-line values are
    NumPy arrays (time and buttons int64, x, y and lsl_time float64;
    buttons and lsl_time None where unknown), and NumPy is imported only
    then.

    units: "grid" (the file's values), "window" (device pixels of the tool's
    client area, from the entry's Scale) or "screen" (device pixels of the
    screen: also its ClientOrigin and WindowMoves; ValueError for a recording
    without a sidecar entry or an entry without ClientOrigin), as
    `--trajectories --units` gives them.
    """
    if units not in UNITS:
        raise ValueError(f"units must be one of {', '.join(UNITS)}, not {units!r}")
    path = os.fspath(sample_file)
    lines = _sample_lines(path)
    side_path = sidecar_path(path)
    doc = _read_sidecar(side_path)
    try:
        recordings = _recordings(path, lines, side_path, doc, period, units)
    except (KeyError, TypeError, AttributeError) as e:
        raise ValueError(f"{side_path}: a member missing or of the wrong kind ({type(e).__name__}: {e})") from e
    if numpy:
        import numpy as np  # only here: the module needs nothing beyond the standard library
        for r in recordings:
            r.time = np.array(r.time, dtype=np.int64)
            r.x = np.array(r.x, dtype=np.float64)
            r.y = np.array(r.y, dtype=np.float64)
            if r.buttons is not None:
                r.buttons = np.array(r.buttons, dtype=np.int64)
            if r.lsl_time is not None:
                r.lsl_time = np.array(r.lsl_time, dtype=np.float64)
    return recordings


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _lsl_times(lsl, skipped, first, count, period_ms, where):
    # The entry's first line is at FirstDeadlineLslTime; the line after a
    # skip at the skip's LslTime (the tool reads the offset between its
    # clock and the LSL clock again there); one period between the others.
    # `skipped`: the entry's SkippedTicks, their AfterLine checked already.
    origin_time = lsl["FirstDeadlineLslTime"]
    if not _is_number(origin_time):
        raise ValueError(f"{where}: Lsl.FirstDeadlineLslTime is not a number")
    anchors = sorted(((s["AfterLine"], s.get("LslTime")) for s in skipped if s["AfterLine"] >= first),
                     key=lambda a: a[0])
    out, origin_line, origin_time, k = [], first, float(origin_time), 0
    for line in range(first, first + count):
        while k < len(anchors) and anchors[k][0] < line:
            after, stamp = anchors[k]
            origin_line, origin_time = after + 1, float(stamp) if _is_number(stamp) else math.nan
            k += 1
        out.append(origin_time + (line - origin_line) * period_ms / 1000)
    return out


def _to_frame(xs, ys, entry, first, units, where):
    """The lines' values in window or screen pixels (lists, in place)."""
    scale = entry.get("Scale", 1)
    origin = moves = None
    if units == "screen":
        if "ClientOrigin" not in entry:
            raise ValueError(f"{where} has no ClientOrigin in its sidecar entry, so its place on the screen "
                             "is not known")
        origin = entry["ClientOrigin"]
        moves = sorted((m["Line"], m["ClientOrigin"]) for m in entry.get("WindowMoves") or [])
    for index in range(len(xs)):
        px, py = window_pixel(xs[index], ys[index], scale)
        if origin is not None:
            line = first + index
            while moves and moves[0][0] <= line:
                origin = moves.pop(0)[1]
            px, py = px + origin[0], py + origin[1]
        xs[index], ys[index] = px, py


def _recordings(path, lines, side_path, doc, period, units="grid"):
    if doc is None:
        if period is None:
            raise ValueError(f"{path} has no sidecar of {PROGRAM}; give the sampling period (period=MS)")
        if units == "screen":
            raise ValueError(f"{path}: recording 1 has no sidecar entry, so its place on the screen is not known")
        entries = [{"SamplingPeriodMs": period, "FirstLine": 1, "LineCount": len(lines)}]
        doc = {}
        bare = True
    else:
        entries = doc.get("Recordings")
        if not isinstance(entries, list):
            raise ValueError(f"{side_path}: Recordings is not a list")
        bare = False

    markers = []
    for m in doc.get("Markers") or []:
        markers.append({"colour": m.get("Colour"), "grid": tuple(m.get("Grid") or ()),
                        "date_time": _utc(m["DateTime"])})
    events = doc.get("Events") or []

    recordings = []
    previous_end = 0
    for number, entry in enumerate(entries, 1):
        where = f"{side_path}: recording {number}"
        if not isinstance(entry, dict):
            raise ValueError(f"{where} is not an object")
        period_ms = _whole(entry, "SamplingPeriodMs", where, 1)
        first = _whole(entry, "FirstLine", where, 1)
        count = _whole(entry, "LineCount", where)
        if entry.get("StopReason") == "recording":
            # Killed while recording: the lines up to the next entry are its.
            following = [_whole(e, "FirstLine", where, 1) for e in entries[number:number + 1]
                         if isinstance(e, dict)]
            until = following[0] - 1 if following else len(lines)
            count = max(count, until - first + 1)
        if first + count - 1 > len(lines):
            raise ValueError(f"{where} ends at line {first + count - 1}; {path} holds {len(lines)}")
        if first <= previous_end and count > 0:
            raise ValueError(f"{where} begins at line {first}, inside the one before it")
        if count > 0:
            previous_end = first + count - 1

        skipped = entry.get("SkippedTicks") or []
        skips = sorted((_whole(s, "AfterLine", where), _whole(s, "Count", where)) for s in skipped)

        def shift_at(line, skips=skips, first=first):
            # Skips before the first line move every line alike: no shift.
            return sum(n for after, n in skips if first <= after < line)

        times, xs, ys = [], [], []
        shift, pending = 0, [s for s in skips if s[0] >= first]
        for index in range(count):
            line = first + index
            while pending and pending[0][0] < line:
                shift += pending.pop(0)[1]
            times.append((index + shift) * period_ms)
            x, y = _parse_line(path, line, lines[line - 1])
            xs.append(x)
            ys.append(y)
        if units != "grid":
            _to_frame(xs, ys, entry, first, units, where)
        lsl_time = _lsl_times(entry["Lsl"], skipped, first, count, period_ms, where) if "Lsl" in entry else None

        buttons = None
        if "ButtonsAtStart" in entry:
            held = _whole(entry, "ButtonsAtStart", where)
            changes = entry.get("Buttons") or []
            buttons, c = [], 0
            for index in range(count):
                line = first + index
                while c < len(changes) and changes[c]["Line"] <= line:
                    bit = _BUTTON_BITS[changes[c]["Button"]]
                    held = held | bit if changes[c]["Down"] else held & ~bit
                    c += 1
                buttons.append(held)

        start = _utc(entry["StartDateTime"]) if "StartDateTime" in entry else None
        own_events = []
        for e in events:
            if e.get("Recording") != number:
                continue
            line = e.get("Line")
            index = line - first if isinstance(line, int) else None
            own_events.append({
                "label": e.get("Label"), "line": line, "index": index,
                "time": None if index is None else (index + shift_at(line)) * period_ms,
                "date_time": _utc(e["DateTime"]),
            })
        if start is None:
            own_markers = []
        else:
            # The end of its last line's period.
            end = start + datetime.timedelta(milliseconds=times[-1] + period_ms if times else 0)
            own_markers = [m for m in markers if m["date_time"] <= end]

        recordings.append(Recording(
            number=number, label=entry.get("Label"), period_ms=period_ms, scale=entry.get("Scale", 1),
            start=start, first_line=first, stop_reason=entry.get("StopReason"),
            time=times, x=xs, y=ys, buttons=buttons, lsl_time=lsl_time, events=own_events, markers=own_markers,
            entry={} if bare else entry))
    return recordings
