#!/usr/bin/env python3
"""Reply times of the control channel, from the client's side.

    control_bench.py SOCKET TARGET [COUNT] [PERIOD_MS]

Connects to a tool started with --control SOCKET, chooses TARGET and the
period (1 ms by default), then sends COUNT status and COUNT event requests
in turns, one at a time, twice: first with no recording (the reference),
then while recording (the chart running). Each reply is timed from the
request's send to the reply's last byte (time.perf_counter), with a pause
of 2 ms between requests. Prints the median, p99 and the longest, in ms.
"""
import json
import socket
import statistics
import sys
import time


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


class Channel:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.file = self.sock.makefile("rb")

    def ask(self, request):
        """The reply and its time in ms; notices on the way are skipped."""
        line = (json.dumps(request) + "\n").encode()
        t0 = time.perf_counter()
        self.sock.sendall(line)
        while True:
            reply = json.loads(self.file.readline())
            if "event" not in reply:
                break
            print("notice:", reply, file=sys.stderr)
        ms = (time.perf_counter() - t0) * 1000
        if not reply.get("ok"):
            raise SystemExit(f"{request}: {reply}")
        return reply, ms


def measure(ch, count):
    times = {"status": [], "event": []}
    for i in range(count):
        for cmd in ("status", "event"):
            request = {"cmd": cmd}
            if cmd == "event":
                request["label"] = f"bench {i}"
            times[cmd].append(ch.ask(request)[1])
            time.sleep(0.002)
    return times


def main():
    path, target = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    period = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    ch = Channel(path)
    ch.ask({"cmd": "target", "path": target})
    ch.ask({"cmd": "period", "ms": period})
    results = [("no recording", measure(ch, count))]
    ch.ask({"cmd": "start", "label": "bench"})
    time.sleep(1)
    results.append((f"recording at {period} ms", measure(ch, count)))
    stop, _ = ch.ask({"cmd": "stop"})
    print(f"{count} status and {count} event requests each way; "
          f"the recording wrote {stop['lineCount']} lines")
    print(f"{'':24} {'median':>8} {'p99':>8} {'longest':>8}  (ms)")
    for name, times in results:
        for cmd, t in times.items():
            print(f"{cmd + ', ' + name:24} {statistics.median(t):8.3f} "
                  f"{percentile(t, 99):8.3f} {max(t):8.3f}")


if __name__ == "__main__":
    main()
