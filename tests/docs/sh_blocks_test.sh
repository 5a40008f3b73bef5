#!/usr/bin/env bash
# Runs every ```sh block of the given Markdown pages as a user would paste
# it: each in an empty temporary folder of its own, under an Xvfb of its
# own, with the program found on PATH as quillPath1_v1 and the Python
# package quillpath of the source tree importable. A block passes when
# it exits 0 (run with bash -e -o pipefail) within its time limit and every
# sidecar it left matches docs/sidecar.schema.json. Whatever a block left
# running (a tool in the background) is ended with the block.
#
#   sh_blocks_test.sh path/to/quillPath1_v1 PAGE.md...
set -euo pipefail
app=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
schema="$here/../../docs/sidecar.schema.json"
source "$e2e/xvfb_lib.sh"

work=$(mktemp -d /tmp/qp_docs_XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb
trap 'stop_xvfb; rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$app" "$work/bin/quillPath1_v1"
export PATH="$work/bin:$PATH"
# The Python package as a checkout gives it, as installed it would be
# found; no bytecode left in the source tree.
export PYTHONPATH="$here/../../python${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
# Leaks inside the system's libraries (D-Bus, X11) are not ours to report.
export LSAN_OPTIONS="suppressions=$e2e/lsan.supp:print_suppressions=0"

# The blocks of a page, each as "<line>\t<file>" with the block in <file>.
extract() {
    python3 - "$1" "$2" <<'PY'
import pathlib, sys
page, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
block, start, n = None, 0, 0
for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
    if block is None and line.strip() == "```sh":
        block, start = [], number
    elif block is not None and line.strip() == "```":
        n += 1
        path = out / f"{page.stem}_{n}.sh"
        path.write_text("\n".join(block) + "\n", encoding="utf-8")
        print(f"{start}\t{path}")
        block = None
    elif block is not None:
        block.append(line)
if block is not None:
    sys.exit(f"{page}:{start}: a block without its end")
PY
}

limit=180
failures=0 blocks=0
for page in "$@"; do
    listing=$(extract "$page" "$work") || { echo "FAIL: $page: cannot read its blocks" >&2; failures=$((failures + 1)); continue; }
    [[ -n "$listing" ]] || { echo "FAIL: $page has no sh block" >&2; failures=$((failures + 1)); continue; }
    while IFS=$'\t' read -r line block; do
        blocks=$((blocks + 1))
        dir=$(mktemp -d "$work/run_XXXXXX")
        # setsid makes the block's shell the leader of a group of its own
        # (it is not one here, so it keeps its pid): whatever it started in
        # the background is ended with that group.
        (cd "$dir" && XDG_RUNTIME_DIR="$dir" exec setsid bash -e -o pipefail "$block") >"$dir.log" 2>&1 </dev/null &
        pid=$!
        for _ in $(seq 1 $((limit * 10))); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        timed_out=0
        kill -0 "$pid" 2>/dev/null && timed_out=1
        kill -- -"$pid" 2>/dev/null || true
        rc=0
        wait "$pid" || rc=$?
        where="$(basename "$page"):$line"
        if [[ $timed_out -eq 1 ]]; then
            echo "FAIL: $where: the block ran longer than $limit s" >&2
        elif [[ $rc -ne 0 ]]; then
            echo "FAIL: $where: the block exited with $rc" >&2
        elif ! python3 "$e2e/check_sidecars.py" "$schema" "$dir"; then
            echo "FAIL: $where: a sidecar it made does not match the schema" >&2
            rc=1
        else
            echo "ok: $where"
            continue
        fi
        failures=$((failures + 1))
        sed 's/^/    /' "$block" >&2
        echo "  its output:" >&2
        sed 's/^/    /' "$dir.log" >&2
    done <<<"$listing"
done
[[ $failures -eq 0 ]] || { echo "$failures of $blocks blocks failed" >&2; exit 1; }
