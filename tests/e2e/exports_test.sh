#!/usr/bin/env bash
# The exports of the real program, without a display:
#  1. --trajectories of a fixture (two recordings, a skip, markers), long and
#     normalised; an error leaves standard output empty.
#  2. --export-bids of the fixture into a session of one subject, then of a
#     second subject: the BIDS validator (installed by
#     tools/install-deps.sh --test into build-tools/) finds no error, and the
#     channels, events and scans files are there; a third subject in screen
#     pixels (--units screen) too. Its warnings are printed.
#  3. a refused input writes nothing.
#   exports_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
validator="$here/../../build-tools/bids-validator/node_modules/.bin/bids-validator"
work=$(mktemp -d /tmp/qp_e2e_XXXXXX)
# The sidecar fixture is checked against the schema as every script's are.
trap 'status=$?; python3 "$here/check_sidecars.py" "$here/../../docs/sidecar.schema.json" "$work" || status=1
      rm -rf "$work"; exit $status' EXIT
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The fixture: at 10 ms four lines with two ticks skipped after the second,
# at 20 ms three lines; markers before, during and between them.
printf '0.000000\t0.000000\r\n0.100000\t-0.250000\r\n0.123456\t0.500000\r\n-1.000000\t1.000000\r\n' >"$work/trials.txt"
printf '0.500000\t0.500000\r\n0.250000\t0.750000\r\n0.000000\t1.000000\r\n' >>"$work/trials.txt"
cat >"$work/trials.json" <<'JSON'
{
  "SoftwareName": "quillPath1_v1", "SoftwareVersion": "1.0.0.1", "SampleFile": "trials.txt",
  "Grid": {"ClientRect": [683, 11, 500, 500], "Origin": [933, 261], "PixelsPerUnit": 250},
  "Recordings": [
    {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "FirstLine": 1, "LineCount": 4,
     "StopReason": "right button", "LateRuns": [], "SkippedTicks": [{"AfterLine": 2, "Count": 2}],
     "Label": "reach left", "ClientOrigin": [361, 227]},
    {"StartDateTime": "2026-12-17T09:15:05.000Z", "SamplingPeriodMs": 20, "FirstLine": 5, "LineCount": 3,
     "StopReason": "closed", "LateRuns": [], "SkippedTicks": [], "ClientOrigin": [361, 227], "Scale": 2,
     "WindowMoves": [{"Line": 6, "ClientOrigin": [-40, 1000]}]}
  ],
  "Markers": [
    {"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "red", "ClientPixel": [1058, 136], "Grid": [0.5, 0.5]},
    {"DateTime": "2026-12-17T09:15:02.150Z", "Colour": "green", "ClientPixel": [933, 261], "Grid": [0, 0]},
    {"DateTime": "2026-12-17T09:15:03.000Z", "Colour": "blue", "ClientPixel": [933, 136], "Grid": [0, 0.5]}
  ]
}
JSON

# --- 1. trajectories
"$app" --trajectories "$work/trials.txt" >"$work/long.csv" 2>"$work/err" || fail "--trajectories: $(cat "$work/err")"
cat >"$work/expected.csv" <<'CSV'
file,mt_id,timestamps,xpos,ypos,buttons
trials.txt,1,0,0,0,0
trials.txt,1,10,0.1,-0.25,0
trials.txt,1,40,0.123456,0.5,0
trials.txt,1,50,-1,1,0
trials.txt,2,0,0.5,0.5,0
trials.txt,2,20,0.25,0.75,0
trials.txt,2,40,0,1,0
CSV
diff "$work/expected.csv" "$work/long.csv" || fail "the long format differs"
"$app" --traj "$work/trials.txt" --nor 3 >"$work/tn.csv" 2>"$work/err" || fail "--normalize: $(cat "$work/err")"
[[ $(wc -l <"$work/tn.csv") -eq 7 ]] || fail "normalised to 3 steps: $(cat "$work/tn.csv")"
grep -qx "trials.txt,1,2,25,0.111728,0.125,0" "$work/tn.csv" || fail "step 2 of recording 1: $(cat "$work/tn.csv")"
printf 'junk\n' >>"$work/bad.txt"
rc=0
"$app" --trajectories "$work/bad.txt" --period 10 >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 1 && ! -s "$work/out" ]] || fail "a malformed file gave exit $rc and output $(cat "$work/out")"
echo "trajectories: long and normalised as expected; a malformed file: exit 1, $(cat "$work/err")"

# --- 2. BIDS, checked by the validator
[[ -x "$validator" ]] || fail "no BIDS validator at $validator: run tools/install-deps.sh --test"
bids="$work/bids"
"$app" --export-bids "$work/trials.txt" --bids-dir "$bids" --subject 01 --session 1 --task draw \
    >"$work/out" 2>"$work/err" || fail "export of subject 01: $(cat "$work/err")"
# Subject 02's first attempt fails (a file-size limit no file fits under): the dataset stays as it was, and the same command again
# exports the recording once (the validator below sees the result).
before=$(cd "$bids" && find . -type f -exec md5sum {} + | sort)
rc=0
bash -c 'ulimit -f 0; exec "$@"' limited "$app" --export-bids "$work/trials.txt" --bids-dir "$bids" --subject 02 \
    --session 1 --task draw --recording 2 >/dev/null 2>"$work/err" || rc=$?
[[ $rc -eq 1 ]] || fail "an export past the file-size limit: exit $rc ($(cat "$work/err"))"
[[ $(cd "$bids" && find . -type f -exec md5sum {} + | sort) == "$before" && ! -e "$bids/sub-02" ]] ||
    fail "a failed export changed the dataset: $(cd "$bids" && find . | sort)"
"$app" --export-bids "$work/trials.txt" --bids-dir "$bids" --subject 02 --session 1 --task draw --recording 2 \
    >>"$work/out" 2>"$work/err" || fail "export of subject 02: $(cat "$work/err")"
for f in sub-01/ses-1/sub-01_ses-1_scans.tsv sub-02/ses-1/sub-02_ses-1_scans.tsv participants.tsv \
         dataset_description.json README \
         sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-{1,2}_{motion.tsv,motion.json,channels.tsv,events.tsv} \
         sub-02/ses-1/motion/sub-02_ses-1_task-draw_tracksys-cursor_run-1_{motion.tsv,motion.json,channels.tsv,events.tsv}; do
    [[ -f "$bids/$f" ]] || fail "$f is missing"
done
grep -qx "motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_motion.tsv	2026-12-17T09:15:02.125Z	reach left" \
    "$bids/sub-01/ses-1/sub-01_ses-1_scans.tsv" || fail "the label is not in scans.tsv: $(cat "$bids/sub-01/ses-1/sub-01_ses-1_scans.tsv")"
[[ -f "$bids/sub-01/ses-1/sub-01_ses-1_scans.json" ]] || fail "no scans.json describes the label column"
# A third subject in screen pixels: the same dataset passes the validator.
"$app" --export-bids "$work/trials.txt" --bids-dir "$bids" --subject 03 --session 1 --task draw --units screen \
    >>"$work/out" 2>"$work/err" || fail "export of subject 03 in screen pixels: $(cat "$work/err")"
channels="$bids/sub-03/ses-1/motion/sub-03_ses-1_task-draw_tracksys-cursor_run-1_channels.tsv"
# Recording 2 at scale 2: (0.5, 0.5) is client pixel (2116, 272), then the window moved.
motion2="$bids/sub-03/ses-1/motion/sub-03_ses-1_task-draw_tracksys-cursor_run-2_motion.tsv"
[[ $(cut -f1,2 "$motion2" | tr '\t\n' ' ;') == "2477 499;1951 1147;1826 1022;" ]] ||
    fail "recording 2 in screen pixels: $(cut -f1,2 "$motion2" | tr '\t\n' ' ;')"
[[ $(cut -f1,5 "$channels" | sed -n 2,3p | tr '\t\n' ' ;') == "cursor_x px;cursor_y px;" ]] ||
    fail "the pixel export's channels do not say px: $(cat "$channels")"
timeout 120 "$validator" --json "$bids" >"$work/report.json" 2>"$work/validator.err" || true
python3 - "$work/report.json" <<'PY' || fail "the validator found errors (or gave no report): $(head -c 2000 "$work/report.json")"
import json, sys
report = json.load(open(sys.argv[1]))
issues = report["issues"]
for e in issues["errors"]:
    print("ERROR", e["code"], e["key"], [f["file"]["relativePath"] for f in e["files"] if f.get("file")])
for w in issues["warnings"]:
    print("warning", w["code"], w["key"], len(w["files"]), "file(s):", w["reason"])
assert not issues["errors"], "errors"
PY
echo "BIDS: three subjects exported, one in screen pixels; the validator reports no error"

# --- 3. a refused input writes nothing
rc=0
"$app" --export-bids "$work/bad.txt" --period 10 --bids-dir "$work/never" --subject 01 --task draw \
    >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 1 && ! -e "$work/never" ]] || fail "a malformed file gave exit $rc or wrote to the dataset"
echo "refused input: exit 1, nothing written"
