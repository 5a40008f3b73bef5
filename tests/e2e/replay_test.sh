#!/usr/bin/env bash
# The replay with the real program under Xvfb: a recording of known values,
# with its sidecar and a marker, is played back in the window; the chart
# shows X above Y while the first half plays and below it in the second
# half, a right click pauses (the chart stands still) and another resumes,
# the marker is drawn, Escape ends the tool with exit status 0. Then the
# snapshot of the same file is made without a display.
#   replay_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

# 200 lines at 50 ms (10 s): X around 0.5 and Y around -0.5, then the other
# way round; both sway so that the chart changes while it scrolls.
file="$work/trial.txt"
LC_ALL=C awk 'BEGIN {
    for (i = 0; i < 200; i++) {
        s = (i < 100) ? 1 : -1
        printf "%f\t%f\r\n", s * (0.5 + 0.3 * sin(i / 4)), -s * (0.5 + 0.3 * cos(i / 4))
    }
}' >"$file"
cat >"$work/trial.json" <<'JSON'
{
  "SoftwareName": "quillPath1_v1", "SoftwareVersion": "1.0.0.1", "SampleFile": "trial.txt",
  "Columns": ["X", "Y"],
  "Grid": {"ClientRect": [683, 11, 500, 500], "Origin": [933, 261], "PixelsPerUnit": 250},
  "Recordings": [{"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50,
                  "SamplingFrequency": 20.0, "FirstLine": 1, "LineCount": 200,
                  "StopReason": "right button", "LateRuns": [], "SkippedTicks": [],
                  "ScreenSize": [1920, 1080], "ClientOrigin": [201, 202]}],
  "Markers": [{"DateTime": "2026-12-17T09:15:01.000Z", "Colour": "blue",
               "ClientPixel": [1058, 136], "Grid": [0.5, 0.5]}]
}
JSON

# The first client row, in the chart's column at client x 600, of a colour.
row_of() {
    import -window root -crop "1x240+$((CX + 600))+$((CY + 15))" -depth 8 txt:- 2>/dev/null |
        awk -v want="($1)" -v top=15 'index($0, want) { split($1, a, /[,:]/); print a[2] + top; exit }'
}
chart() { import -window root -crop "640x240+$((CX + 20))+$((CY + 15))" -depth 8 rgb:- 2>/dev/null | md5sum; }
x_above_y() { local r g; r=$(row_of "255,0,0"); g=$(row_of "0,255,0"); [[ -n $r && -n $g && $r -lt $g ]]; }
x_below_y() { local r g; r=$(row_of "255,0,0"); g=$(row_of "0,255,0"); [[ -n $r && -n $g && $r -gt $g ]]; }

start_app "$app" --replay "$file"
until_true 10 x_above_y || fail "the chart does not show X (0.2..0.8) above Y (-0.8..-0.2)"
[[ $(pixel $(scr 1058 131)) == "0,0,255" ]] || fail "the blue marker is not at client (1058, 136)"

# Pause: the chart stands still; resume: it moves on.
xdotool mousemove $(scr 1000 480) click 3
sleep 0.5
a=$(chart); sleep 1.5; b=$(chart)
[[ $a == "$b" ]] || fail "the chart moved while paused"
xdotool click 3
sleep 1
[[ $(chart) != "$b" ]] || fail "the chart did not move on after the second right click"
until_true 20 x_below_y || fail "the second half (X below Y) did not come"

xdotool key Escape
until_app_ends 5 || fail "Escape did not end the replay"
[[ $APP_STATUS -eq 0 ]] || fail "the replay ended with an error: $(cat "$APP_LOG")"

# The snapshot needs no display.
DISPLAY= "$app" --replay "$file" --snapshot "$work/trial.png" || fail "the snapshot failed"
[[ $(identify -format '%m %w' "$work/trial.png") == PNG\ * ]] || fail "no PNG written"
# Errors: nothing written.
code=0; DISPLAY= "$app" --replay "$file" --recording 2 --snapshot "$work/none.png" 2>/dev/null || code=$?
[[ $code -eq 2 && ! -e "$work/none.png" ]] || fail "recording 2 of 1: exit $code"
code=0; DISPLAY= "$app" --replay "$work/missing.txt" --snapshot "$work/none.png" 2>/dev/null || code=$?
[[ $code -eq 1 && ! -e "$work/none.png" ]] || fail "a missing file: exit $code"
echo "PASS"
