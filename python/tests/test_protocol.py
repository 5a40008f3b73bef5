"""The client's side of the protocol against a stand-in tool: notices never
taken for replies, late replies, refusals and broken connections."""

import json
import os
import socket
import threading
import time
import unittest

import quillpath
from support import InFolder


class FakeTool:
    """Listens at `path`; for each request line, `answer(request)` gives what
    to send back: dicts, bytes as they are, a number of seconds to wait, None
    to hang up there (None alone: at once)."""

    def __init__(self, path, answer):
        self.requests = []
        self.answer = answer
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(1)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        conn, _ = self.server.accept()
        with conn, conn.makefile("rb") as lines:
            for line in lines:
                request = json.loads(line)
                self.requests.append(request)
                for item in self.answer(request) or [None]:
                    if item is None:
                        return
                    if isinstance(item, (int, float)):
                        time.sleep(item)
                        continue
                    conn.sendall(item if isinstance(item, bytes) else json.dumps(item).encode() + b"\n")

    def close(self):
        self.server.close()
        self.thread.join(5)


def ok(request, **fields):
    return dict({"ok": True, "id": request["id"]}, **fields)


BUTTON = {"event": "button", "recording": 1, "line": 12, "button": "left", "down": True}
ENDED = {"event": "recording ended", "recording": 1, "reason": "duration", "lineCount": 20}


class Protocol(InFolder):
    def tool(self, answer, timeout=5.0):
        path = os.path.join(self.folder, "fake.sock")
        fake = FakeTool(path, answer)
        self.addCleanup(fake.close)
        rec = quillpath.Recorder(path, timeout=timeout)
        self.addCleanup(rec.close)
        return fake, rec

    def test_notices_before_a_reply_are_queued_in_order(self):
        fake, rec = self.tool(lambda r: [BUTTON, ENDED, dict(BUTTON, down=False), ok(r, state="ready")])
        self.assertEqual(rec.status(), {"state": "ready"})
        self.assertEqual(rec.wait_ended(0), ENDED)
        self.assertEqual(rec.notifications(), [BUTTON, dict(BUTTON, down=False)])
        self.assertEqual(rec.notifications(), [])
        self.assertIsNone(rec.wait_ended(0))

    def test_notices_between_requests_are_read_when_asked_for(self):
        fake, rec = self.tool(lambda r: [ok(r, recording=1), BUTTON, ENDED])
        rec.start(lines=20)
        self.assertEqual(rec.wait_ended(5), ENDED)
        self.assertEqual(rec.notifications(), [BUTTON])

    def test_wait_ended_gives_none_when_nothing_ends_in_time(self):
        fake, rec = self.tool(lambda r: [ok(r), BUTTON])
        rec.start()
        started = time.monotonic()
        self.assertIsNone(rec.wait_ended(0.3))
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(rec.notifications(), [BUTTON])

    def test_a_late_reply_is_not_taken_for_the_next_one(self):
        def answer(r):
            if r["cmd"] == "status":
                return [0.5, ok(r, state="late")]
            return [ok(r, periodMs=r["ms"])]
        fake, rec = self.tool(answer, timeout=0.2)
        with self.assertRaises(TimeoutError):
            rec.status()
        rec.timeout = 5.0
        self.assertEqual(rec.period(5), {"periodMs": 5})
        self.assertEqual([r["id"] for r in fake.requests], [1, 2])

    def test_a_refusal_raises_command_error_with_the_tools_message(self):
        fake, rec = self.tool(lambda r: [{"ok": False, "id": r["id"], "error": "not recording"}])
        with self.assertRaises(quillpath.CommandError) as caught:
            rec.stop()
        self.assertEqual(str(caught.exception), "not recording")
        self.assertEqual(caught.exception.request, {"cmd": "stop", "id": 1})

    def test_broken_exchanges_raise_connection_error(self):
        cases = [
            ("hung up before the reply", lambda r: None),
            ("hung up inside the reply", lambda r: [b'{"ok": true, "id"', None]),
            ("not JSON", lambda r: [b"hello\n"]),
            ("not an object", lambda r: [b"[1, 2]\n"]),
            ("another request's reply", lambda r: [ok(r, id=r["id"] + 1)]),
        ]
        for name, answer in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, name.replace(" ", "_") + ".sock")
                fake = FakeTool(path, answer)
                try:
                    rec = quillpath.Recorder(path, timeout=5)
                    with self.assertRaises(ConnectionError):
                        rec.status()
                    rec.close()
                finally:
                    fake.close()

    def test_after_a_lost_connection_every_call_raises_connection_error(self):
        fake, rec = self.tool(lambda r: None)
        for call in (rec.status, rec.stop, lambda: rec.wait_ended(1), rec.notifications):
            with self.assertRaises(ConnectionError):
                call()

    def test_requests_carry_what_each_method_was_given(self):
        fake, rec = self.tool(lambda r: [ok(r)])
        rec.start()
        rec.start(label="trial 1", lines=200)
        rec.event()
        rec.event("stimulus on")
        rec.marker(0.5, -0.25)
        rec.marker(0, 0, colour="white")
        rec.target("sub/trials.txt")
        rec.quit()
        sent = [{k: v for k, v in r.items() if k != "id"} for r in fake.requests]
        self.assertEqual(sent, [
            {"cmd": "start"}, {"cmd": "start", "label": "trial 1", "lines": 200},
            {"cmd": "event"}, {"cmd": "event", "label": "stimulus on"},
            {"cmd": "marker", "grid": [0.5, -0.25]}, {"cmd": "marker", "grid": [0, 0], "colour": "white"},
            {"cmd": "target", "path": os.path.join(self.folder, "sub", "trials.txt")},
            {"cmd": "quit"},
        ])


class Connecting(InFolder):
    def test_nothing_listening_is_a_connection_error(self):
        self.write("file.sock", "not a socket")
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(os.path.join(self.folder, "stale.sock"))  # bound, never listening
        self.addCleanup(stale.close)
        for name in ("missing.sock", "file.sock", "stale.sock"):
            with self.subTest(name):
                with self.assertRaisesRegex(ConnectionError, name):
                    quillpath.Recorder(os.path.join(self.folder, name))

    def test_launch_without_the_program(self):
        old = os.environ.get("QUILLPATH_BIN")
        os.environ["QUILLPATH_BIN"] = os.path.join(self.folder, "missing")
        try:
            with self.assertRaises(FileNotFoundError):
                quillpath.launch()
        finally:
            if old is None:
                del os.environ["QUILLPATH_BIN"]
            else:
                os.environ["QUILLPATH_BIN"] = old


if __name__ == "__main__":
    unittest.main()
