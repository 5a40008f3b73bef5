#!/usr/bin/env bash
# Memory and time of the reader on a large sidecar: a sample file of 1000
# lines and a sidecar of ours of about MB megabytes (one recording with a
# late run every other line and markers, written indented as the tool
# writes), read by --measures of each build given. Prints the largest
# resident set (from /usr/bin/time -v) and the wall time of each, and for
# reference those of the same sidecar parsed whole into a JSON tree with the
# same JSON library (how the sidecar was read before it was read as a stream).
#   bench/sidecar_memory.sh MB BUILD [BUILD...]     e.g. 60 build old/build
set -euo pipefail
mb=$1; shift
work=$(mktemp -d /tmp/qp_sidecar_mem_XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$mb" <<'PY'
import json, sys
work, mb = sys.argv[1], int(sys.argv[2])
with open(f"{work}/big.txt", "w") as f:
    for i in range(1000):
        f.write("%f\t%f\r\n" % (i / 1000, -i / 1000))
late = [{"FirstLine": 2 * k + 1, "Count": 1, "MaxLateMs": 12.5} for k in range(500)]
marker = {"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "red", "ClientPixel": [1058, 136], "Grid": [0.5, 0.5]}
doc = {"SoftwareName": "quillPath1_v1", "SoftwareVersion": "1.0.0.1", "SampleFile": "big.txt",
       "Columns": ["X", "Y"], "Grid": {"ClientRect": [683, 11, 500, 500], "Origin": [933, 261], "PixelsPerUnit": 250},
       "Recordings": [{"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 1, "SamplingFrequency": 1000.0,
                       "FirstLine": 1, "LineCount": 1000, "StopReason": "right button", "LateRuns": late,
                       "SkippedTicks": [], "ScreenSize": [1920, 1080], "ClientOrigin": [0, 0]}],
       "Markers": []}
base = len(json.dumps(doc, indent=2))
doc["Markers"] = [marker] * 1000
one = (len(json.dumps(doc, indent=2)) - base) / 1000
doc["Markers"] = [marker] * int((mb * 1000 * 1000 - base) / one)
text = json.dumps(doc, indent=2) + "\n"
open(f"{work}/big.json", "w").write(text)
print(f"sidecar: {len(text) / 1e6:.1f} MB, {len(doc['Markers'])} markers, 500 late runs; sample file: 1000 lines")
PY
cat >"$work/tree.cpp" <<'CPP'
#include <fstream>
#include <iostream>
#include <sstream>
#include <nlohmann/json.hpp>
int main(int, char** argv) {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::cout << nlohmann::ordered_json::parse(text.str(), nullptr, false).size() << "\n";
}
CPP
g++ -O2 -std=c++20 "$work/tree.cpp" -o "$work/tree"
/usr/bin/time -v "$work/tree" "$work/big.json" >/dev/null 2>"$work/time"
echo "reference, the whole tree: max RSS $(($(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time") / 1024)) MiB," \
     "wall $(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")"
for build in "$@"; do
    /usr/bin/time -v "$build/quillPath1_v1" --measures "$work/big.txt" >/dev/null 2>"$work/time" || true
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
    status=$(awk -F': ' '/Exit status/ {print $2}' "$work/time")
    echo "$build: max RSS $((rss / 1024)) MiB, wall $wall, exit status $status"
done
