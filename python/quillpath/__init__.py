"""Drive quillPath1_v1 from a Python script, and read its recordings back.

    import quillpath

    with quillpath.launch("--period", "5") as rec:      # starts the tool
        rec.target("trials.txt")
        for trial in (1, 2, 3):
            rec.start(label=f"trial {trial}")
            rec.event("stimulus on")
            rec.stop()

    for r in quillpath.read_recordings("trials.txt"):
        print(r.number, r.label, r.time[-1], r.x[-1], r.y[-1])

Recorder(path) connects to a tool started with `--control PATH`; launch()
starts one. Only the standard library is needed (NumPy for
read_recordings(..., numpy=True)).
"""

from .control import PROGRAM, CommandError, ForeignPeerError, Recorder, launch
from .recordings import UNITS, Recording, read_recordings, sidecar_path, window_pixel

__all__ = ["PROGRAM", "CommandError", "ForeignPeerError", "Recorder", "launch",
           "Recording", "read_recordings", "sidecar_path", "window_pixel", "UNITS"]
