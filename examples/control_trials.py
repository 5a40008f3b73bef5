#!/usr/bin/env python3
"""Three labelled trials through the control channel, with an event each.

Start the tool with a control socket first, then run this script:

    quillPath1_v1 --control "$XDG_RUNTIME_DIR/qp.sock" &
    python3 control_trials.py "$XDG_RUNTIME_DIR/qp.sock" trials.txt

It chooses the target, sets a 5 ms period, records three trials of 1.5 s
with an event 0.5 s into each, prints each trial's first and last line and
ends the tool. Only the standard library is needed.
"""
import json
import socket
import sys
import time


def main(socket_path, target):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(socket_path)
    replies = sock.makefile("r", encoding="utf-8")

    def ask(**request):
        sock.sendall((json.dumps(request) + "\n").encode())
        while True:
            reply = json.loads(replies.readline())
            if "event" not in reply:  # a notice of a recording that ended, not this reply
                break
        if not reply["ok"]:
            raise RuntimeError(reply["error"])
        return reply

    ask(cmd="target", path=target)
    ask(cmd="period", ms=5)
    for trial in (1, 2, 3):
        start = ask(cmd="start", label=f"trial {trial}")
        time.sleep(0.5)  # show the stimulus here
        ask(cmd="event", label="stimulus on")
        time.sleep(1.0)
        stop = ask(cmd="stop")
        print(trial, start["firstLine"], stop["lastLine"])
    ask(cmd="quit")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
