#!/usr/bin/env python3
"""Fails when a source file includes a header against the layering.

Each folder may include headers of its own layer and of the layers below it:

    app      -> scope, res, platform (all of it)
    scope    -> platform/win, backend, draw, base
    res      -> platform/win, backend, draw, base
    win      -> backend, draw, base
    backend  -> draw, base
    file     -> base
    ipc      -> base
    lsl      -> base
    draw     -> base
    base     -> nothing but itself

app/ is one library in rooms, each a layer of its own (a path belongs to its
longest layer, so app/ui/x.cpp is in app/ui, app/main.cpp in app):

    main.cpp        -> every room
    ui              -> every room below; platform/win, res, scope
    cli             -> analysis, sidecar, common
    lsl             -> recording, sidecar, common
    control         -> recording, sidecar, common
    validation      -> recording, analysis, sidecar, common
    recording       -> sidecar, common
    analysis        -> sidecar, common
    sidecar         -> common
    common          -> nothing but itself

Only ui and main.cpp touch windows, resources or the chart; the other rooms
use the platform below the windows (base, draw, file, ipc, backend), so they
run without a window. The control channel reaches the interface thread
through a waker it is handed. Nothing but main.cpp lies in app/ itself: every
other file belongs to a room.

SDL, Xlib, XCB (XTest too) and D-Bus headers belong to platform/backend only; FreeType and fontconfig
headers to platform/draw only. The window core's headers (platform/win/core)
are for platform/win itself; the layers above use its public headers. The
dialogs (app/ui/main_dialog*, app/ui/replay_dialog*) record through the
recorder: they include neither the sampler's, nor the sample writer's, nor
the journal's header, nor any of the control channel (app/control), which
the application wires to the recorder and to them. The window core does not reach up into the application
object (platform/win/application.h): the application installs hooks in it.
Quoted includes are resolved from the file's folder first, then from the
source root, as the compiler does.

Usage: check_includes.py SOURCE_ROOT
"""
import pathlib
import re
import sys

PLATFORM = {"platform/base", "platform/draw", "platform/file", "platform/ipc", "platform/lsl",
            "platform/backend", "platform/win"}
# What the rooms of app/ below the interface may use of the platform: all
# but the windows.
BELOW_WINDOWS = PLATFORM - {"platform/win"}

ROOMS = {
    "app/common": set(),
    "app/sidecar": {"app/common"},
    "app/recording": {"app/common", "app/sidecar"},
    "app/analysis": {"app/common", "app/sidecar"},
    "app/control": {"app/common", "app/sidecar", "app/recording"},
    "app/validation": {"app/common", "app/sidecar", "app/recording", "app/analysis"},
    "app/cli": {"app/common", "app/sidecar", "app/analysis"},
    "app/lsl": {"app/common", "app/sidecar", "app/recording"},
}
INTERFACE = set(ROOMS) | PLATFORM | {"res", "scope"}

LAYERS = {
    "platform/base": {"platform/base"},
    "platform/draw": {"platform/base", "platform/draw"},
    "platform/file": {"platform/base", "platform/file"},
    "platform/ipc": {"platform/base", "platform/ipc"},
    "platform/lsl": {"platform/base", "platform/lsl"},
    "platform/backend": {"platform/base", "platform/draw", "platform/backend"},
    "platform/win": {"platform/base", "platform/draw", "platform/backend", "platform/win"},
    "res": {"platform/base", "platform/draw", "platform/backend", "platform/win", "res"},
    "scope": {"platform/base", "platform/draw", "platform/backend", "platform/win", "scope"},
    **{room: below | BELOW_WINDOWS | {room} for room, below in ROOMS.items()},
    "app/ui": INTERFACE | {"app/ui"},
    "app": INTERFACE | {"app/ui", "app"},
}

# Files that may lie in a layer's own folder rather than in one of its
# sub-layers: app/ holds main.cpp and its rooms, nothing else.
ONLY_AT_TOP = {"app": {"main.cpp"}}

# System headers and the only layer that may include them.
SYSTEM_OWNERS = [
    (re.compile(r"^(SDL[^/]*\.h|SDL2/|X11/|xcb/|dbus/)"), "platform/backend"),
    (re.compile(r"^(ft2build\.h|freetype/|fontconfig/)"), "platform/draw"),
]

# Folders whose headers only their own layer may include.
PRIVATE = {"platform/win/core": "platform/win"}

# File name patterns (root-relative) and the headers they may not include (a
# name ending in "/" stands for every header of that folder).
FORBIDDEN = [
    (re.compile(r"^app/ui/(main_dialog|replay_dialog)[^/]*$"),
     {"app/recording/sampler.h", "platform/file/sample_writer.h", "app/sidecar/sidecar_journal.h"},
     "a dialog records through the recorder (app/recording/recorder.h)"),
    (re.compile(r"^app/ui/(main_dialog|replay_dialog)[^/]*$"),
     {"app/control/"},
     "a dialog does not see the control channel: the application wires the channel to the recorder"),
    (re.compile(r"^platform/win/core/"),
     {"platform/win/application.h"},
     "the window core does not reach into the application: the application installs hooks in it"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(rel):
    """The layer a root-relative path belongs to, or None outside them."""
    for name in sorted(LAYERS, key=len, reverse=True):
        if rel == name or rel.startswith(name + "/"):
            return name
    return None


def check(root):
    faults = []
    for folder, allowed in ONLY_AT_TOP.items():
        for path in sorted((root / folder).iterdir()):
            if path.is_file() and path.name not in allowed:
                faults.append(f"{path.relative_to(root).as_posix()}: belongs in a room of {folder}/, "
                              f"not in {folder}/ itself")
    # A file of a sub-layer lies under its parent layer's folder too: each
    # is read once.
    paths = sorted({p for layer in LAYERS for p in (root / layer).rglob("*")})
    for path in paths:
        if path.suffix not in {".h", ".cpp", ".S"} or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        own = layer_of(rel)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{rel}:{number}: #include {kind}{name}{'>' if kind == '<' else kind}"
            if kind == "<":
                for pattern, owner in SYSTEM_OWNERS:
                    if pattern.match(name) and own != owner:
                        faults.append(f"{where}: only {owner} may include this")
                continue
            target = (path.parent / name).resolve()
            if not target.exists():
                target = (root / name).resolve()
            try:
                target_rel = target.relative_to(root.resolve()).as_posix()
            except ValueError:
                faults.append(f"{where}: outside the source tree")
                continue
            target_layer = layer_of(target_rel)
            if target_layer is None:
                faults.append(f"{where}: {target_rel} belongs to no layer")
            elif target_layer not in LAYERS[own]:
                faults.append(f"{where}: {own} may not include {target_layer}")
            for pattern, headers, why in FORBIDDEN:
                if pattern.match(rel) and any(target_rel == h or (h.endswith("/") and target_rel.startswith(h))
                                              for h in headers):
                    faults.append(f"{where}: {why}")
            for folder, owner in PRIVATE.items():
                if target_rel.startswith(folder + "/") and own != owner:
                    faults.append(f"{where}: {folder} is private to {owner}")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(pathlib.Path(sys.argv[1]))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print("includes follow the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
