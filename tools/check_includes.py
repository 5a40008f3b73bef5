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

SDL, Xlib, XCB (XTest too) and D-Bus headers belong to platform/backend only; FreeType and fontconfig
headers to platform/draw only. The window core's headers (platform/win/core)
are for platform/win itself; the layers above use its public headers. The
dialogs (app/main_dialog*, app/review_dialog*) record through the recorder:
they include neither the sampler's, nor the sample writer's, nor the
journal's header. The window core does not reach up into the application
object (platform/win/application.h): the application installs hooks in it.
Quoted includes are resolved from the file's folder first, then from the
source root, as the compiler does.

Usage: check_includes.py SOURCE_ROOT
"""
import pathlib
import re
import sys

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
    "app": {"platform/base", "platform/draw", "platform/backend", "platform/win",
            "platform/file", "platform/ipc", "platform/lsl", "res", "scope", "app"},
}

# System headers and the only layer that may include them.
SYSTEM_OWNERS = [
    (re.compile(r"^(SDL[^/]*\.h|SDL2/|X11/|xcb/|dbus/)"), "platform/backend"),
    (re.compile(r"^(ft2build\.h|freetype/|fontconfig/)"), "platform/draw"),
]

# Folders whose headers only their own layer may include.
PRIVATE = {"platform/win/core": "platform/win"}

# File name patterns (root-relative) and the headers they may not include.
FORBIDDEN = [
    (re.compile(r"^app/(main_dialog|review_dialog)[^/]*$"),
     {"app/sampler.h", "platform/file/sample_writer.h", "app/sidecar_journal.h"},
     "a dialog records through the recorder (app/recorder.h)"),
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
    for layer in LAYERS:
        for path in sorted((root / layer).rglob("*")):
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
                    if pattern.match(rel) and target_rel in headers:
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
