#!/usr/bin/env python3
"""A mouse-tracking experiment in the shape of a PsychoPy script.

Each trial shows a fixation cross, then two response boxes; the
participant moves the mouse from the start to one of them and clicks. The
tool records the trajectory of each trial under the trial's label, with an
event when the stimulus came on and one at the response; a trial without a
response within its limit ends by itself (its `lines`).

    python3 psychopy_trials.py results.txt

It starts quillPath1_v1 itself (from PATH, or $QUILLPATH_BIN) and needs a
display, as the tool does. PsychoPy is used when it is installed; without
it the stimulus and the response are stand-ins that only wait, so the
script runs anywhere the tool does. At the end it prints each trial's
lines, response time and final position, read back from the files.
"""
import random
import sys
import time

import quillpath

PERIOD_MS = 5
TRIAL_LIMIT_S = 2.0  # a trial without a response ends by itself after this
CONDITIONS = [
    {"label": "congruent left", "target": (-0.8, 0.8)},
    {"label": "incongruent right", "target": (0.8, 0.8)},
    {"label": "congruent right", "target": (0.8, 0.8)},
]

try:
    from psychopy import core, event, visual  # noqa: F401
    HAVE_PSYCHOPY = True
except ImportError:
    HAVE_PSYCHOPY = False


class StandIn:
    """What PsychoPy would do, as waits: nothing is shown."""

    def fixation(self):
        wait(0.2)

    def stimulus(self, condition):
        pass  # win.flip() with the two boxes and the word drawn

    def response(self, limit):
        """Seconds until the click, or None when none came within `limit`."""
        rt = random.uniform(0.3, 1.2 * limit)
        if rt > limit:
            return None
        wait(rt)
        return rt


class WithPsychoPy:
    def __init__(self):
        self.win = visual.Window(fullscr=False, units="norm")
        self.cross = visual.TextStim(self.win, "+")
        self.mouse = event.Mouse(win=self.win)

    def fixation(self):
        self.cross.draw()
        self.win.flip()
        core.wait(0.5)

    def stimulus(self, condition):
        for x in (-0.8, 0.8):
            visual.Rect(self.win, width=0.3, height=0.3, pos=(x, 0.8)).draw()
        self.win.flip()

    def response(self, limit):
        clock = core.Clock()
        self.mouse.clickReset()
        while clock.getTime() < limit:
            if self.mouse.getPressed()[0]:
                return clock.getTime()
            core.wait(0.001)
        return None


def wait(seconds):
    time.sleep(seconds)


def main(target):
    screen = WithPsychoPy() if HAVE_PSYCHOPY else StandIn()
    trials = random.sample(CONDITIONS, len(CONDITIONS))
    with quillpath.launch("--period", str(PERIOD_MS)) as rec:
        rec.target(target)
        for condition in trials:
            screen.fixation()
            rec.start(label=condition["label"], lines=int(TRIAL_LIMIT_S * 1000 / PERIOD_MS))
            screen.stimulus(condition)
            rec.event("stimulus on")
            rt = screen.response(TRIAL_LIMIT_S)
            if rt is None:
                # No response: the recording ends by itself at its limit.
                if rec.wait_ended(timeout=TRIAL_LIMIT_S + 5) is None:
                    sys.exit("the trial did not end")
                continue
            rec.event("response")
            try:
                rec.stop()
            except quillpath.CommandError:
                rec.wait_ended(timeout=5)  # it had just reached its limit

    for r in quillpath.read_recordings(target):
        response = [e for e in r.events if e["label"] == "response"]
        answer = f"response at {response[0]['time']} ms" if response else "no response"
        print(f"{r.label:18} {len(r):4} lines  {answer:22} ends at ({r.x[-1]:.3f}, {r.y[-1]:.3f})")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
