"""read_recordings against --trajectories, and what it refuses."""

import json
import math
import os
import subprocess
import sys
import unittest

import quillpath
from support import InFolder, need_program, rows_of, trajectories


def sample_lines(*points):
    return b"".join(b"%.6f\t%.6f\r\n" % p for p in points)


# Two lines before the first recording (another program's), recording 1 at
# 10 ms on lines 3-8 with a late run, a skip of 5 ticks after line 5, one
# before its first line and one after its last (neither moves its lines),
# and buttons; a line between the two; recording 2 at 20 ms on lines 10-12,
# without buttons (an older version's entry), scaled, made with --lsl, with
# a skip after its last line but one.
POINTS = [(9.0, 9.0), (9.0, 9.0),
          (0.0, 0.0), (0.1, 0.2), (0.2, 0.3), (0.25, 0.35), (-0.5, 1.5), (0.123456, -0.654321),
          (7.0, 7.0),
          (0.0, -0.8), (0.012, -0.776), (0.03, -0.7)]
SIDECAR = {
    "SoftwareName": "quillPath1_v1", "SampleFile": "trials.txt",
    "Recordings": [
        {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "FirstLine": 3, "LineCount": 6,
         "StopReason": "command", "Label": "trial 1",
         "LateRuns": [{"FirstLine": 4, "Count": 2, "MaxLateMs": 31.5}],
         "SkippedTicks": [{"AfterLine": 2, "Count": 100}, {"AfterLine": 5, "Count": 5},
                          {"AfterLine": 8, "Count": 7}],
         "ButtonsAtStart": 4,
         "Buttons": [{"Line": 4, "Button": "right", "Down": False}, {"Line": 6, "Button": "left", "Down": True},
                     {"Line": 6, "Button": "middle", "Down": True}, {"Line": 8, "Button": "left", "Down": False}]},
        {"StartDateTime": "2026-12-17T09:15:05.000Z", "SamplingPeriodMs": 20, "FirstLine": 10, "LineCount": 3,
         "StopReason": "duration", "Label": None, "Scale": 2,
         "Lsl": {"SourceId": "quillPath1_v1@lab-1000-8e8285daf5b1f972", "FirstDeadlineLslTime": 500.0,
                 "DroppedSamples": 0},
         "SkippedTicks": [{"AfterLine": 11, "Count": 2, "LslTime": 600.0}]},
    ],
    "Markers": [
        {"DateTime": "2026-12-17T09:15:01.000Z", "Colour": "red", "ClientPixel": [1058, 136], "Grid": [0.5, 0.5]},
        {"DateTime": "2026-12-17T09:15:04.000Z", "Colour": "blue", "ClientPixel": [808, 386], "Grid": [-0.5, -0.5]},
    ],
    "Events": [
        {"DateTime": "2026-12-17T09:15:02.200Z", "Recording": 1, "Line": 7, "Label": "stimulus on"},
        {"DateTime": "2026-12-17T09:15:04.500Z", "Recording": None, "Line": None, "Label": "between"},
        {"DateTime": "2026-12-17T09:15:05.061Z", "Recording": 2, "Line": 13, "Label": None},
    ],
}


class AgainstTheTool(InFolder):
    """The times, positions and buttons are those --trajectories prints."""

    def setUp(self):
        need_program()
        super().setUp()

    def test_late_run_skips_buttons_and_lines_outside_recordings(self):
        self.write("trials.txt", sample_lines(*POINTS))
        self.write("trials.json", json.dumps(SIDECAR))
        recs = quillpath.read_recordings("trials.txt")
        self.assertEqual(rows_of(recs), trajectories("trials.txt"))

        one, two = recs
        # The skip after line 5 moves lines 6-8 by 5 ticks, the others none.
        self.assertEqual(one.time, [0, 10, 20, 80, 90, 100])
        self.assertEqual(one.buttons, [4, 0, 0, 3, 3, 2])
        self.assertEqual(two.time, [0, 20, 80])
        self.assertIsNone(two.buttons)
        self.assertEqual((one.number, one.label, one.period_ms, one.first_line, one.scale, one.stop_reason),
                         (1, "trial 1", 10, 3, 1, "command"))
        self.assertEqual((two.label, two.period_ms, two.first_line, two.scale), (None, 20, 10, 2))
        self.assertEqual(one.start.isoformat(), "2026-12-17T09:15:02.125000+00:00")

    def test_events_and_markers_go_to_their_recordings(self):
        self.write("trials.txt", sample_lines(*POINTS))
        self.write("trials.json", json.dumps(SIDECAR))
        one, two = quillpath.read_recordings("trials.txt")
        self.assertEqual([(e["label"], e["line"], e["index"], e["time"]) for e in one.events],
                         [("stimulus on", 7, 4, 90)])
        # Line 13 is the one after the recording's last: its deadline was never taken.
        self.assertEqual([(e["label"], e["line"], e["index"], e["time"]) for e in two.events],
                         [(None, 13, 3, 100)])
        # Markers stay on the grid: each recording has those placed before its end.
        self.assertEqual([m["colour"] for m in one.markers], ["red"])
        self.assertEqual([(m["colour"], m["grid"]) for m in two.markers], [("red", (0.5, 0.5)), ("blue", (-0.5, -0.5))])

    def test_a_killed_recording_and_an_ended_half_line(self):
        # A recording the tool was killed in ("recording", counted at its
        # last save) takes the lines up to the next entry; an interrupted one
        # keeps its count, so the half line ended after it ("0.000000") lies
        # outside every recording.
        lines = sample_lines((0.1, 0.1), (0.2, 0.2), (0.3, 0.3)) + b"0.000000\r\n" + \
            sample_lines((0.4, 0.4), (0.5, 0.5), (0.6, 0.6), (0.7, 0.7))
        entry = {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10}
        self.write("killed.txt", lines)
        self.write("killed.json", json.dumps({
            "SoftwareName": "quillPath1_v1", "SampleFile": "killed.txt",
            "Recordings": [dict(entry, FirstLine=1, LineCount=3, StopReason="interrupted"),
                           dict(entry, FirstLine=5, LineCount=1, StopReason="recording")]}))
        recs = quillpath.read_recordings("killed.txt")
        self.assertEqual(rows_of(recs), trajectories("killed.txt"))
        self.assertEqual([len(r) for r in recs], [3, 4])

    def test_lsl_times_follow_the_first_deadline_and_each_skip(self):
        # Recording 1 made with --lsl at 10 ms, a skip of 50 ticks after its
        # line 3 (the LSL clock stood still meanwhile: 2000.25 is not
        # 1000.52 + 51 periods), a skip without LslTime after line 5;
        # recording 2 without --lsl.
        entry = {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "StopReason": "command"}
        self.write("lsl.txt", sample_lines(*[(0.1 * i, -0.1 * i) for i in range(9)]))
        self.write("lsl.json", json.dumps({
            "SoftwareName": "quillPath1_v1", "SampleFile": "lsl.txt",
            "Recordings": [
                dict(entry, FirstLine=1, LineCount=7,
                     Lsl={"SourceId": "quillPath1_v1@lab-1000-8e8285daf5b1f972",
                          "FirstDeadlineLslTime": 1000.5, "DroppedSamples": 0},
                     SkippedTicks=[{"AfterLine": 3, "Count": 50, "LslTime": 2000.25},
                                   {"AfterLine": 5, "Count": 2}]),
                dict(entry, FirstLine=8, LineCount=2)]}))
        one, two = quillpath.read_recordings("lsl.txt")
        self.assertEqual(rows_of([one, two]), trajectories("lsl.txt"))
        for got, want in zip(one.lsl_time[:5], [1000.5, 1000.51, 1000.52, 2000.25, 2000.26]):
            self.assertAlmostEqual(got, want, delta=1e-9)
        self.assertTrue(all(math.isnan(t) for t in one.lsl_time[5:]))
        self.assertIsNone(two.lsl_time)

    def test_a_file_without_sidecar_is_one_recording_at_the_period_given(self):
        self.write("plain.txt", sample_lines((0.0, 0.0), (0.5, -0.5), (1.0, -1.0)))
        with self.assertRaisesRegex(ValueError, "period"):
            quillpath.read_recordings("plain.txt")
        recs = quillpath.read_recordings("plain.txt", period=7)
        self.assertEqual(rows_of(recs), trajectories("plain.txt", "--period", "7"))
        self.assertEqual((len(recs), recs[0].label, recs[0].start, recs[0].buttons), (1, None, None, None))

    def test_another_programs_file_of_the_sidecars_name_is_not_a_sidecar(self):
        self.write("plain.txt", sample_lines((0.0, 0.0), (0.5, -0.5)))
        self.write("plain.json", '{"SoftwareName": "someone else", "Recordings": []}')
        self.assertEqual(rows_of(quillpath.read_recordings("plain.txt", period=10)),
                         trajectories("plain.txt", "--period", "10"))


class InPixels(InFolder):
    """units="window" and "screen" give what --trajectories --units gives:
    every pixel that wrote a line back as itself, after a window move too."""

    def setUp(self):
        need_program()
        super().setUp()

    def test_pixels_of_a_moved_window_at_scale_1_and_2(self):
        def grid(p, scale):  # the tool's mapping of a device pixel
            return (p[0] / scale - 933) / 250, (p[1] / scale - 261) / -250

        # Recording 1 at scale 1, recording 2 at scale 2 whose window moved
        # at its third line; pixels on and off the grid, negative too.
        one = [(933, 261), (0, 0), (1183, 11)]
        two = [(1866, 522), (1867, 523), (1867, 523), (-3, 4001)]
        self.write("moved.txt", sample_lines(*[grid(p, 1) for p in one], *[grid(p, 2) for p in two]))
        entry = {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "StopReason": "command"}
        self.write("moved.json", json.dumps({
            "SoftwareName": "quillPath1_v1", "SampleFile": "moved.txt",
            "Recordings": [dict(entry, FirstLine=1, LineCount=3, ClientOrigin=[10, 20]),
                           dict(entry, FirstLine=4, LineCount=4, ClientOrigin=[201, 202], Scale=2,
                                WindowMoves=[{"Line": 6, "ClientOrigin": [-75, 1100]}])]}))
        window = quillpath.read_recordings("moved.txt", units="window")
        self.assertEqual([list(zip(r.x, r.y)) for r in window], [one, two])
        screen = quillpath.read_recordings("moved.txt", units="screen")
        self.assertEqual(list(zip(screen[1].x, screen[1].y)), [(2067, 724), (2068, 725), (1792, 1623), (-78, 5101)])
        for units, recs in (("window", window), ("screen", screen)):
            with self.subTest(units):
                self.assertEqual(rows_of(recs), trajectories("moved.txt", "--units", units))

    def test_values_no_pixel_wrote_and_the_refusals(self):
        self.write("plain.txt", sample_lines((0.001, -0.002)))
        self.assertEqual(quillpath.window_pixel(0.001, -0.002), (933.25, 261.5))
        recs = quillpath.read_recordings("plain.txt", period=10, units="window")
        self.assertEqual(rows_of(recs), trajectories("plain.txt", "--period", "10", "--units", "window"))
        with self.assertRaisesRegex(ValueError, "recording 1 has no sidecar entry"):
            quillpath.read_recordings("plain.txt", period=10, units="screen")
        self.write("plain.json", json.dumps({
            "SoftwareName": "quillPath1_v1", "SampleFile": "plain.txt",
            "Recordings": [{"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "FirstLine": 1,
                            "LineCount": 1, "StopReason": "command"}]}))
        with self.assertRaisesRegex(ValueError, "recording 1 has no ClientOrigin"):
            quillpath.read_recordings("plain.txt", units="screen")
        with self.assertRaisesRegex(ValueError, "units must be one of grid, window, screen"):
            quillpath.read_recordings("plain.txt", units="pixels")


class Refused(InFolder):
    """Files the tool's own reader refuses are refused here too, naming the place."""

    def test_refusals(self):
        good = sample_lines(*POINTS)
        cases = [
            ("the last line cut short", good[:-2], SIDECAR, r"trials.txt:12: the last line has no line end"),
            ("a line that is not two numbers", good.replace(b"0.100000\t0.200000", b"0.100000 0.200000"),
             SIDECAR, r"trials.txt:4: not two numbers"),
            ("a value beyond 1e6", good.replace(b"0.100000\t0.200000", b"inf\t0.200000"), SIDECAR,
             r"trials.txt:4: a value out of"),
            ("more lines than the file holds", good, dict(SIDECAR, Recordings=[
                dict(SIDECAR["Recordings"][0], LineCount=20)]), r"recording 1 ends at line 22"),
            ("overlapping recordings", good, dict(SIDECAR, Recordings=[
                SIDECAR["Recordings"][0], dict(SIDECAR["Recordings"][1], FirstLine=8)]),
             r"recording 2 begins at line 8, inside"),
            ("a period that is not whole", good, dict(SIDECAR, Recordings=[
                dict(SIDECAR["Recordings"][0], SamplingPeriodMs=2.5)]), r"SamplingPeriodMs is not a whole"),
            ("our sidecar cut short", good, None, r"does not parse"),
            ("a marker without its time", good, dict(SIDECAR, Markers=[{"Colour": "red", "Grid": [0, 0]}]),
             r"trials.json: a member missing .*DateTime"),
            ("an unknown button", good, dict(SIDECAR, Recordings=[dict(SIDECAR["Recordings"][0], Buttons=[
                {"Line": 4, "Button": "fourth", "Down": True}])]), r"trials.json: a member missing .*fourth"),
        ]
        for name, sample, sidecar, message in cases:
            with self.subTest(name):
                self.write("trials.txt", sample)
                text = json.dumps(SIDECAR)[:200] if sidecar is None else json.dumps(sidecar)
                self.write("trials.json", text)
                with self.assertRaisesRegex(ValueError, message):
                    quillpath.read_recordings("trials.txt")

    def test_a_missing_file(self):
        with self.assertRaises(FileNotFoundError):
            quillpath.read_recordings("nothing.txt", period=10)


class SidecarPath(unittest.TestCase):
    def test_names(self):
        for sample, sidecar in [("trials.txt", "trials.json"), ("a/b.c/trials", "a/b.c/trials.json"),
                                ("a.b.txt", "a.b.json"), ("trials.json", "trials.json.json"),
                                (".profile", ".profile.json"), ("dir/.profile", "dir/.profile.json")]:
            with self.subTest(sample):
                self.assertEqual(quillpath.sidecar_path(sample), sidecar)


class WithNumPy(InFolder):
    def test_arrays_hold_the_lists_values(self):
        try:
            import numpy as np
        except ImportError:
            self.skipTest("NumPy is not installed (python3-numpy): numpy=True is not tried")
        self.write("trials.txt", sample_lines(*POINTS))
        self.write("trials.json", json.dumps(SIDECAR))
        lists = quillpath.read_recordings("trials.txt")
        arrays = quillpath.read_recordings("trials.txt", numpy=True)
        for l, a in zip(lists, arrays):
            self.assertEqual((a.time.dtype, a.x.dtype, a.y.dtype), (np.int64, np.float64, np.float64))
            self.assertEqual((a.time.tolist(), a.x.tolist(), a.y.tolist()), (l.time, l.x, l.y))
            self.assertEqual(None if a.buttons is None else a.buttons.tolist(), l.buttons)
            self.assertEqual(None if a.lsl_time is None else (a.lsl_time.dtype, a.lsl_time.tolist()),
                             None if l.lsl_time is None else (np.float64, l.lsl_time))
        self.assertEqual(arrays[1].lsl_time.tolist(), [500.0, 500.02, 600.0])

    def test_numpy_is_imported_only_when_asked_for(self):
        self.write("trials.txt", sample_lines(*POINTS))
        self.write("trials.json", json.dumps(SIDECAR))
        code = ("import sys, quillpath; quillpath.read_recordings('trials.txt'); "
                "print('numpy' in sys.modules)")
        out = subprocess.run([sys.executable, "-c", code], check=True, stdout=subprocess.PIPE,
                             universal_newlines=True, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        self.assertEqual(out.stdout.strip(), "False")


if __name__ == "__main__":
    unittest.main()
