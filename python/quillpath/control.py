"""The client of quillPath1_v1's control socket.

One JSON object per line each way: a request carries an "id" this module
numbers, its reply echoes it. Lines with an "event" member are notices
(a recording that ended by itself, a button change), not replies: they are
queued and handed over by notifications() and wait_ended().
"""

import collections
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

__all__ = ["CommandError", "ForeignPeerError", "Recorder", "launch", "PROGRAM"]

PROGRAM = "quillPath1_v1"

# pid, uid, gid of the peer (struct ucred).
_UCRED = struct.Struct("3i")


class ForeignPeerError(ConnectionError):
    """The socket is served by a process of another user (not root)."""


class CommandError(Exception):
    """The tool refused a request ("ok": false); the message is the tool's."""

    def __init__(self, message, reply=None, request=None):
        super().__init__(message)
        self.reply = reply
        self.request = request


class Recorder:
    """A connection to a running tool's control socket.

    Every command method sends one request and returns the reply's fields
    (without "ok" and "id") as a dict. A reply "ok": false raises
    CommandError; a connection the tool closed or lost raises
    ConnectionError; no reply within `timeout` seconds raises TimeoutError
    (a reply that comes later is recognised by its id and dropped).
    One thread at a time may use a Recorder.
    """

    def __init__(self, path, timeout=5.0):
        self.path = os.fspath(path)
        self.timeout = timeout
        self._buffer = b""
        self._notices = collections.deque()
        self._next_id = 1
        self._sock = None
        self._process = None
        self._folder = None
        self._quit_sent = False
        self.returncode = None
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.settimeout(timeout)
            sock.connect(self.path)
        except OSError as e:
            sock.close()
            if isinstance(e, socket.timeout):
                raise TimeoutError(f"{self.path}: no connection within {timeout} s") from e
            raise ConnectionError(f"cannot connect to {self.path}: {e.strerror or e}") from e
        try:
            _check_peer(sock, self.path)
        except BaseException:
            sock.close()
            raise
        self._sock = sock

    # ---- the commands

    def status(self):
        """The tool's state: state, target, periodMs, fileLines, recording
        (and buttons while recording)."""
        return self.request("status")

    def period(self, ms):
        """Applies the sampling period in ms (refused while recording)."""
        return self.request("period", ms=ms)

    def target(self, path):
        """Chooses the sample file, appended to. A relative path is taken
        from this script's current folder (not the tool's)."""
        return self.request("target", path=os.path.abspath(os.fspath(path)))

    def start(self, label=None, lines=None):
        """Starts a recording; with `lines` it stops by itself after that
        many lines, and wait_ended() sees its end."""
        fields = {}
        if label is not None:
            fields["label"] = label
        if lines is not None:
            fields["lines"] = lines
        return self.request("start", **fields)

    def stop(self):
        """Stops the recording: recording, lineCount, lastLine."""
        return self.request("stop")

    def event(self, label=None):
        """Notes an event in the sidecar: dateTime, recording, line."""
        fields = {} if label is None else {"label": label}
        return self.request("event", **fields)

    def marker(self, x, y, colour=None):
        """Places a marker at grid point (x, y), as a left click there would;
        colour "red", "green", "blue" or "white" (default: the window's)."""
        fields = {"grid": [x, y]}
        if colour is not None:
            fields["colour"] = colour
        return self.request("marker", **fields)

    def quit(self):
        """Ends the tool as its Close button does (every line kept)."""
        reply = self.request("quit")
        self._quit_sent = True
        return reply

    def request(self, cmd, **fields):
        """Sends {"cmd": cmd, **fields} and returns the reply's fields."""
        if self._sock is None:
            raise ConnectionError(f"{self.path}: the connection is closed")
        request_id = self._next_id
        self._next_id += 1
        message = dict(fields, cmd=cmd, id=request_id)
        line = (json.dumps(message, ensure_ascii=False) + "\n").encode("utf-8")
        try:
            self._sock.sendall(line)
        except socket.timeout as e:
            raise TimeoutError(f"{self.path}: the tool takes no more requests") from e
        except OSError as e:
            self._lost(e)
        deadline = None if self.timeout is None else time.monotonic() + self.timeout
        while True:
            reply = self._read(deadline)
            if reply is None:
                raise TimeoutError(f"{self.path}: no reply to {cmd} within {self.timeout} s")
            if "event" in reply:
                self._notices.append(reply)
                continue
            got = reply.get("id")
            if isinstance(got, int) and not isinstance(got, bool) and got < request_id:
                continue  # the late reply to a request that timed out
            if got != request_id:
                raise ConnectionError(f"{self.path}: a reply for id {got!r} came where {request_id} was due")
            break
        if reply.get("ok") is not True:
            raise CommandError(str(reply.get("error", "the tool refused the request")), reply, message)
        return {k: v for k, v in reply.items() if k not in ("ok", "id")}

    # ---- notices

    def notifications(self):
        """Every notice received so far (also those waiting on the socket), in
        order, as dicts; they are handed over once."""
        if self._sock is not None:
            try:
                while True:
                    notice = self._read(time.monotonic())
                    if notice is None:
                        break
                    self._queue_unsolicited(notice)
            except ConnectionError:
                if not self._notices:
                    raise
        elif not self._notices:
            raise ConnectionError(f"{self.path}: the connection is closed")
        notices = list(self._notices)
        self._notices.clear()
        return notices

    def wait_ended(self, timeout=None):
        """Waits until a recording ends other than by this client's stop and
        returns its notice ({"event": "recording ended", "recording": N,
        "reason": ..., "lineCount": N}); None when `timeout` seconds pass
        first (None: no limit). Other notices stay queued for
        notifications()."""
        for notice in self._notices:
            if notice.get("event") == "recording ended":
                self._notices.remove(notice)
                return notice
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            if self._sock is None:
                raise ConnectionError(f"{self.path}: the connection is closed")
            notice = self._read(deadline)
            if notice is None:
                return None
            if notice.get("event") == "recording ended":
                return notice
            self._queue_unsolicited(notice)

    # ---- the end

    def close(self):
        """Closes the connection. For a tool started by launch(), first quits
        it (terminates it when it does not take the quit) and waits for it."""
        if self._process is not None:
            process, self._process = self._process, None
            if process.poll() is None and not self._quit_sent and self._sock is not None:
                try:
                    self.quit()
                except (CommandError, ConnectionError, TimeoutError):
                    pass
            self._disconnect()
            try:
                self.returncode = process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.send_signal(signal.SIGTERM)
                try:
                    self.returncode = process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    self.returncode = process.wait()
        self._disconnect()
        if self._folder is not None:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None

    @property
    def process(self):
        """The tool's subprocess.Popen when launch() started it, else None."""
        return self._process

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        if getattr(self, "_sock", None) is not None:
            self._sock.close()

    # ---- lines

    def _disconnect(self):
        if self._sock is not None:
            self._sock.close()
            self._sock = None

    def _lost(self, error=None):
        self._disconnect()
        why = f": {error.strerror or error}" if error is not None else ""
        raise ConnectionError(f"{self.path}: the tool closed the connection{why}")

    def _queue_unsolicited(self, message):
        # Between requests only notices come; anything else is out of step.
        if "event" not in message:
            raise ConnectionError(f"{self.path}: a reply came with no request: {message!r}")
        self._notices.append(message)

    def _read(self, deadline):
        """The next message as a dict; None when `deadline` (a monotonic time,
        None for none) passes first."""
        while b"\n" not in self._buffer:
            if self._sock is None:
                raise ConnectionError(f"{self.path}: the connection is closed")
            wait = None if deadline is None else max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self._sock], [], [], wait)
            if not ready:
                return None
            try:
                chunk = self._sock.recv(65536)
            except socket.timeout:
                continue
            except OSError as e:
                self._lost(e)
            if not chunk:
                self._lost()
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        try:
            message = json.loads(line.decode("utf-8", errors="replace"))
        except ValueError as e:
            raise ConnectionError(f"{self.path}: the tool sent a line that is not JSON: {line[:200]!r}") from e
        if not isinstance(message, dict):
            raise ConnectionError(f"{self.path}: the tool sent a line that is not an object: {line[:200]!r}")
        return message


def _check_peer(sock, path):
    """The peer must run as this user or as root, as the tool checks its
    clients; anyone else could answer in its name."""
    pid, uid, gid = _UCRED.unpack(sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, _UCRED.size))
    if uid not in (os.geteuid(), 0):
        raise ForeignPeerError(f"{path} is served by user {uid} (process {pid}), neither this user nor root; "
                              "nothing was sent")


def launch(*args, control=None, timeout=5.0, startup_timeout=60.0):
    """Starts the tool with `--control` and returns a Recorder connected to it.

    The program is $QUILLPATH_BIN, or quillPath1_v1 from PATH; `args` are
    its other options (`"--period", "5"`, `"--output", "trials.txt"`, ...).
    Without `control` the socket is made in a fresh private temporary
    folder. The Recorder's close() (or the end of a with block) quits the
    tool, waits for it (its exit status in .returncode) and removes that
    folder. ConnectionError when the tool ends, or its socket does not
    answer within `startup_timeout` seconds.
    """
    program = os.environ.get("QUILLPATH_BIN") or shutil.which(PROGRAM)
    if not program:
        raise FileNotFoundError(f"{PROGRAM} is not on PATH; install it or set QUILLPATH_BIN")
    folder = None
    if control is None:
        folder = tempfile.mkdtemp(prefix="quillpath-")  # mode 0700
        control = os.path.join(folder, "control.sock")
    control = os.fspath(control)
    try:
        process = subprocess.Popen([program, "--control", control, *map(os.fspath, args)], stdin=subprocess.DEVNULL)
    except BaseException:
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)
        raise
    deadline = time.monotonic() + startup_timeout
    try:
        while True:
            code = process.poll()
            if code is not None:
                raise ConnectionError(f"{program} ended with exit status {code} before its control socket answered")
            if os.path.exists(control):
                try:
                    recorder = Recorder(control, timeout)
                    break
                except ForeignPeerError:
                    raise
                except (ConnectionError, TimeoutError):
                    # Bound but not listening yet, or one left behind that the
                    # tool is about to replace.
                    if process.poll() is not None:
                        continue
            if time.monotonic() > deadline:
                raise ConnectionError(f"{program}'s control socket {control} did not answer within "
                                      f"{startup_timeout} s")
            time.sleep(0.05)
    except BaseException:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)
        raise
    recorder._process = process
    recorder._folder = folder
    return recorder
