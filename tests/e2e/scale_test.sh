#!/usr/bin/env bash
# The real program on a scaled display: Xvfb with a 3840x2160 screen and
# "Xft.dpi: 192" set with xrdb, as a desktop at 200 % has it.
#  1. QP_SCALE=1 overrides the desktop: the window and the save dialog at
#     their plain sizes (measured here as the reference).
#  2. Without it the tool takes scale 2 from Xft.dpi: the window and the
#     save dialog come up at twice those sizes; a full path typed into the
#     save dialog and confirmed with Enter chooses the target.
#  3. A marker clicked at the device pixels of client point (1058, 136) and
#     a recording resting on the device pixels of (1058, 136), (808, 386) and
#     one device pixel right of and below (1058, 136): the lines hold
#     0.5 0.5, -0.5 -0.5 and 0.502 0.498 (half a logical pixel); the
#     sidecar's entry says "Scale": 2 with the screen and the client origin
#     in device pixels, and the marker lies at grid (0.5, 0.5), client
#     pixel (1058, 136); --units screen gives back the device pixels the
#     pointer was put on.
#   scale_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start 3840x2160x24 192
shots=${QP_E2E_SHOTS:-$work}
unset QP_SCALE GDK_SCALE

# window_size ID -> "W H"
window_size() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}
# The save dialog opened with the apply button; its size; closed again
# with Escape (no target chosen).
save_dialog_size() {
    local id
    xdotool mousemove $(scr 139 377) click 1
    id=$(wait_window "$(save_title)") || fail "the save dialog did not open"
    sleep 0.5
    window_size "$id"
}

# --- 1. QP_SCALE=1 wins over the desktop's Xft.dpi
SCALE=1
QP_SCALE=1 start_app "$app"
read -r w1 h1 < <(window_size "$(find_window quillPath1_v1)")
read -r sw1 sh1 < <(save_dialog_size)
xdotool key Escape
sleep 0.3
kill_app TERM
echo "scale 1: window ${w1}x$h1, save dialog ${sw1}x$sh1"

# --- 2. scale 2 from Xft.dpi: twice the size
SCALE=2
start_app "$app"
read -r w2 h2 < <(window_size "$(find_window quillPath1_v1)")
[[ $w2 -eq $((2 * w1)) && $h2 -eq $((2 * h1)) ]] || fail "window ${w2}x$h2 at Xft.dpi 192, not twice ${w1}x$h1"
[[ $(pixel $(scr 933 261)) == "0,0,0" ]] || fail "the axes do not cross at the device pixels of client (933, 261)"
read -r sw2 sh2 < <(save_dialog_size)
[[ $sw2 -eq $((2 * sw1)) && $sh2 -eq $((2 * sh1)) ]] || fail "save dialog ${sw2}x$sh2, not twice ${sw1}x$sh1"
import -window root "$shots/scale2_save_dialog.png"
target="$work/scaled.txt"
xdotool type --delay 10 "$target"
xdotool key Return
for _ in $(seq 1 50); do find_window "$(save_title)" >/dev/null || break; sleep 0.1; done
find_window "$(save_title)" >/dev/null && fail "the save dialog did not close on Enter"
echo "scale 2: window ${w2}x$h2, save dialog ${sw2}x$sh2"

# --- 3. a marker and a recording at device pixels
xdotool mousemove $(scr 448 381) click 1   # the red marker button
xdotool mousemove $(scr 1058 136) click 1
xdotool mousemove $(scr 933 261) click 3
read -r x y < <(scr 1058 136)
for p in "$x $y" "$(scr 808 386)" "$((x + 1)) $((y + 1))"; do
    xdotool mousemove $p
    sleep 0.8
done
import -window root "$shots/scale2_recording.png"
xdotool click 3
sleep 0.5
[[ -s "$target" ]] || fail "the target typed into the save dialog got no lines"
whole_lines "$target"
for want in $'0.500000\t0.500000' $'-0.500000\t-0.500000' $'0.502000\t0.498000'; do
    n=$(grep -c "^${want}"$'\r'"\$" "$target" || true)
    [[ $n -ge 8 ]] || fail "only $n lines of $(tr '\t' ' ' <<<"$want")"
done
# Screen pixels give back the pointer's places exactly (after the place of
# the right press, where it may have been read first).
read -r sx sy < <(scr 933 261)
read -r bx by < <(scr 808 386)
got=$("$app" --trajectories "$target" --units screen | tail -n +2 | cut -d, -f4,5 | uniq | grep -vxF "$sx,$sy")
[[ "$got" == "$x,$y"$'\n'"$bx,$by"$'\n'"$((x + 1)),$((y + 1))" ]] ||
    fail "in screen pixels the lines should be $x,$y then $bx,$by then $((x + 1)),$((y + 1)); found: $(tr '\n' ' ' <<<"$got")"
python3 - "$work/scaled.json" "$CX" "$CY" <<'PY' || fail "the sidecar does not describe the scaled recording"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
cx, cy = int(sys.argv[2]), int(sys.argv[3])
(rec,) = doc["Recordings"]
assert rec["Scale"] == 2, rec
assert rec["ScreenSize"] == [3840, 2160], rec
assert rec["ClientOrigin"] == [cx, cy], (rec, cx, cy)
assert doc["Grid"]["PixelsPerUnit"] == 250 and doc["Grid"]["Origin"] == [933, 261], doc["Grid"]
red = [m for m in doc["Markers"] if m["Colour"] == "red"]
assert len(red) == 1 and red[0]["ClientPixel"] == [1058, 136] and red[0]["Grid"] == [0.5, 0.5], doc["Markers"]
print("sidecar: Scale 2, screen %s, client origin %s, red marker at %s" % (rec["ScreenSize"], rec["ClientOrigin"], red[0]["Grid"]))
PY
xdotool key Escape
until_app_ends 5 || fail "Escape did not end the tool"
[[ $APP_STATUS -eq 0 ]] || fail "the tool ended with an error: $(cat "$APP_LOG")"
echo "PASS"
