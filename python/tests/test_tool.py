"""The module driving the real program (under Xvfb, as CTest runs it)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import quillpath
from support import InFolder, need_program, rows_of, trajectories


class Session(InFolder):
    def setUp(self):
        need_program(display=True)
        super().setUp()

    def launch(self, *args):
        rec = quillpath.launch(*args, timeout=10.0)
        self.addCleanup(rec.close)
        return rec

    def test_three_labelled_trials_with_events(self):
        rec = self.launch()
        socket_folder = os.path.dirname(rec.path)
        self.assertEqual(rec.status()["state"], "no target")
        self.assertEqual(rec.target("trials.txt"), {"target": os.path.join(self.folder, "trials.txt"), "fileLines": 0})
        self.assertEqual(rec.period(5), {"periodMs": 5})
        trials = []
        for trial in (1, 2, 3):
            start = rec.start(label=f"trial {trial}")
            time.sleep(0.2)
            event = rec.event("stimulus on")
            time.sleep(0.1)
            stop = rec.stop()
            self.assertEqual((start["recording"], event["recording"], stop["recording"]), (trial,) * 3)
            trials.append((start, event, stop))
        rec.close()
        self.assertEqual(rec.returncode, 0)
        self.assertFalse(os.path.exists(socket_folder), "the socket's temporary folder is left")

        recs = quillpath.read_recordings("trials.txt")
        self.assertEqual(rows_of(recs), trajectories("trials.txt"))
        self.assertEqual([r.label for r in recs], ["trial 1", "trial 2", "trial 3"])
        for r, (start, event, stop) in zip(recs, trials):
            self.assertEqual((r.first_line, len(r), r.period_ms, r.stop_reason),
                             (start["firstLine"], stop["lineCount"], 5, "command"))
            self.assertEqual([(e["label"], e["line"]) for e in r.events], [("stimulus on", event["line"])])
            self.assertTrue(r.first_line <= event["line"] <= stop["lastLine"] + 1, (event, stop))
            self.assertEqual(r.time, [5 * i for i in range(len(r))])

    def test_a_recording_that_ends_by_itself(self):
        rec = self.launch("--period", "5", "--output", "auto.txt")
        start = rec.start(label="auto", lines=20)
        # Requests made while it ends: its notice is not taken for their reply.
        deadline = time.monotonic() + 20
        while rec.status()["state"] == "recording":
            self.assertLess(time.monotonic(), deadline, "the recording did not end")
            time.sleep(0.05)
        ended = rec.wait_ended(10)
        self.assertEqual(ended, {"event": "recording ended", "recording": start["recording"],
                                 "reason": "duration", "lineCount": 20})
        self.assertIsNone(rec.wait_ended(0))
        # The target is kept: the next trial starts at once.
        self.assertEqual(rec.start(lines=10)["firstLine"], 21)
        self.assertEqual(rec.wait_ended(10)["lineCount"], 10)
        rec.close()
        self.assertEqual([(len(r), r.stop_reason) for r in quillpath.read_recordings("auto.txt")],
                         [(20, "duration"), (10, "duration")])

    def test_button_notices_are_handed_over_not_taken_for_replies(self):
        if not shutil.which("xdotool"):
            self.skipTest("xdotool is missing (tools/install-deps.sh --test installs it)")
        rec = self.launch("--period", "5", "--output", "buttons.txt")
        rec.start(label="pressed")
        # The middle button, over the root window: the tool sees every
        # button the pointer query reports, and its window does nothing.
        subprocess.run(["xdotool", "mousemove", "5", "5", "mousedown", "2"], check=True)
        self.until(lambda: rec.status().get("buttons") == 2)
        subprocess.run(["xdotool", "mouseup", "2"], check=True)
        self.until(lambda: rec.status().get("buttons") == 0)
        # Notices go out at the window's pace, which may trail the readings.
        notices = []
        self.until(lambda: notices.extend(rec.notifications()) or len(notices) >= 2)
        stopped = rec.stop()
        notices += rec.notifications()
        self.assertEqual([(n["event"], n["button"], n["down"]) for n in notices],
                         [("button", "middle", True), ("button", "middle", False)])
        self.assertTrue(all(n["recording"] == stopped["recording"] for n in notices), notices)
        rec.close()
        r, = quillpath.read_recordings("buttons.txt")
        # Each notice names the first line that holds the change.
        self.assertEqual([r.buttons[n["line"] - r.first_line] for n in notices], [2, 0])
        self.assertEqual([r.buttons[n["line"] - r.first_line - 1] for n in notices], [0, 2])

    def until(self, condition, seconds=20):
        deadline = time.monotonic() + seconds
        while not condition():
            self.assertLess(time.monotonic(), deadline, "the tool did not see it in time")
            time.sleep(0.05)

    def test_refusals_raise_command_error_and_change_nothing(self):
        rec = self.launch("--period", "5", "--output", "trials.txt")
        with self.assertRaisesRegex(quillpath.CommandError, "."):
            rec.stop()
        started = rec.start(label="kept")
        refused = [
            ("start while recording", lambda: rec.start()),
            ("period while recording", lambda: rec.period(10)),
            ("target while recording", lambda: rec.target("other.txt")),
            ("an unknown colour", lambda: rec.marker(0, 0, colour="purple")),
            ("a label that is not text", lambda: rec.event(5)),
            ("a line that is too many", lambda: rec.start(lines=-1)),
            ("an unknown command", lambda: rec.request("dance")),
        ]
        for name, call in refused:
            with self.subTest(name):
                with self.assertRaises(quillpath.CommandError) as caught:
                    call()
                self.assertTrue(str(caught.exception))
                self.assertIs(caught.exception.reply["ok"], False)
        status = rec.status()
        self.assertEqual((status["state"], status["recording"], status["periodMs"]),
                         ("recording", started["recording"], 5))
        self.assertTrue(status["target"].endswith("/trials.txt"))
        self.assertEqual(rec.stop()["recording"], 1)
        self.assertFalse(os.path.exists("other.txt"))

    def test_a_tool_killed_while_connected(self):
        calls = [
            ("a request", lambda rec: rec.status()),
            ("waiting for an end", lambda rec: rec.wait_ended(30)),
            ("the notices", lambda rec: rec.notifications()),
        ]
        for name, call in calls:
            with self.subTest(name):
                rec = self.launch("--period", "5", "--output", "killed.txt")
                rec.start(lines=100000)
                rec.process.kill()
                rec.process.wait(10)
                with self.assertRaises(ConnectionError):
                    call(rec)
                rec.close()
                self.assertEqual(rec.returncode, -signal.SIGKILL)

    def test_the_psychopy_style_example_runs_without_psychopy(self):
        example = os.path.join(os.path.dirname(__file__), "..", "examples", "psychopy_trials.py")
        out = subprocess.run([sys.executable, example, "results.txt"], stdout=subprocess.PIPE,
                             universal_newlines=True, timeout=120, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        self.assertEqual(out.returncode, 0, out.stdout)
        recs = quillpath.read_recordings("results.txt")
        self.assertEqual(sorted(r.label for r in recs), ["congruent left", "congruent right", "incongruent right"])
        for r in recs:
            self.assertEqual([e["label"] for e in r.events][:1], ["stimulus on"])
            self.assertIn(r.stop_reason, ("command", "duration"))
        self.assertEqual(len(out.stdout.splitlines()), 3, out.stdout)

    def test_a_socket_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("serving a socket as another user needs root here")
        folder = tempfile.mkdtemp(prefix="quillpath-other-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", folder]))
        os.chown(folder, 65534, 65534)
        path = os.path.join(folder, "control.sock")
        # A stand-in that accepts one client, then says how many bytes it got.
        serve = textwrap.dedent("""
            import socket, sys
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.bind(sys.argv[1]); s.listen(1)
            print("listening", flush=True)
            conn, _ = s.accept(); conn.settimeout(2)
            got = b""
            try:
                while True:
                    chunk = conn.recv(4096)
                    if not chunk: break
                    got += chunk
            except socket.timeout:
                pass
            print(len(got), flush=True)
        """)
        try:
            server = subprocess.Popen([sys.executable, "-c", serve, path], stdout=subprocess.PIPE,
                                      universal_newlines=True, user=65534, group=65534, extra_groups=[])
        except (OSError, subprocess.SubprocessError) as e:
            self.skipTest(f"no process of another user could be started: {e}")

        def stop_server():
            server.kill()
            server.wait()
            server.stdout.close()
        self.addCleanup(stop_server)
        if server.stdout.readline().strip() != "listening":
            self.skipTest(f"the other user's server did not start ({sys.executable} not usable by nobody?)")
        with self.assertRaisesRegex(ConnectionError, "user 65534"):
            quillpath.Recorder(path)
        self.assertEqual(server.stdout.readline().strip(), "0", "the client sent something to a stranger")
        server.wait(10)


if __name__ == "__main__":
    unittest.main()
