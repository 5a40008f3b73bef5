#!/usr/bin/env python3
"""Validates the tool's sidecars against docs/sidecar.schema.json.

    check_sidecars.py SCHEMA FOLDER [--except FILE]...

Every *.json file under FOLDER whose first 4 KiB name this tool
("SoftwareName": "quillPath1_v1") is a sidecar of ours and must be valid JSON
that the schema accepts; other JSON files (another program's, a BIDS
dataset's) are left alone. Files given with --except (damaged on purpose by
a test) are skipped. Prints each problem and exits 1 when there is one.
"""
import json
import pathlib
import re
import sys

import jsonschema

OURS = re.compile(rb'"SoftwareName"\s*:\s*"quillPath1_v1"')


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    schema = json.loads(pathlib.Path(argv[1]).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    skipped = set()
    rest = argv[3:]
    while rest:
        if rest[0] != "--except" or len(rest) < 2:
            print(f"unexpected argument {rest[0]}", file=sys.stderr)
            return 2
        skipped.add(pathlib.Path(rest[1]).resolve())
        rest = rest[2:]

    problems = []
    for path in sorted(pathlib.Path(argv[2]).rglob("*.json")):
        if not path.is_file() or path.is_symlink() or path.resolve() in skipped:
            continue
        with open(path, "rb") as f:
            if not OURS.search(f.read(4096)):
                continue
        try:
            doc = json.loads(path.read_bytes().decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            problems.append(f"{path}: not JSON: {e}")
            continue
        for error in validator.iter_errors(doc):
            where = "/".join(str(p) for p in error.absolute_path) or "(the document)"
            problems.append(f"{path}: {where}: {error.message}")
    for p in problems:
        print(f"sidecar schema: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
