"""What the tests share: the program under test and small files."""

import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ.get("QUILLPATH_BIN") or shutil.which("quillPath1_v1")


def need_program(display=False):
    """Skips the test case without the program (or without a display)."""
    if not PROGRAM:
        raise unittest.SkipTest("no program: set QUILLPATH_BIN or put quillPath1_v1 on PATH")
    if display and not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no DISPLAY: run under Xvfb (CTest does)")


class InFolder(unittest.TestCase):
    """Each test in an empty folder of its own, its current folder."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillpath-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        old = os.getcwd()
        os.chdir(self.folder)
        self.addCleanup(os.chdir, old)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb" if isinstance(data, bytes) else "w", encoding=None if isinstance(data, bytes) else "utf-8") as f:
            f.write(data)
        return path


def trajectories(sample_file, *options):
    """The rows of `quillPath1_v1 --trajectories`: (mt_id, time, x, y, buttons)."""
    out = subprocess.run([PROGRAM, "--trajectories", sample_file, *options], check=True,
                         stdout=subprocess.PIPE, universal_newlines=True).stdout
    rows = [line.split(",") for line in out.splitlines()]
    assert rows[0] in (["file", "mt_id", "timestamps", "xpos", "ypos", "buttons"],
                       ["file", "mt_id", "timestamps", "xpos_px", "ypos_px", "buttons"]), rows[0]
    return [(int(r[1]), float(r[2]), float(r[3]), float(r[4]), int(r[5])) for r in rows[1:]]


def rows_of(recordings):
    """The recordings as --trajectories rows (buttons unknown: 0, as it prints)."""
    rows = []
    for r in recordings:
        buttons = r.buttons if r.buttons is not None else [0] * len(r.x)
        rows += [(r.number, float(t), x, y, int(b)) for t, x, y, b in zip(r.time, r.x, r.y, buttons)]
    return rows
