#!/usr/bin/env bash
# The tool among other windows, in English (LC_ALL=en_US.UTF-8):
#   under openbox
#     - the main window carries the tool's class; the save dialog and a
#       message box are transient for it, dialogs, modal, out of the task bar
#     - a click on the main window while the save dialog is open leaves the
#       dialog above it
#     - Alt+drag moves the main window, and a recording across the move gives
#       the cursor minus the client origin of each moment
#     - the same for a move asked with xdotool windowmove; the sidecar lists
#       the move, and --units screen gives the pointer's own screen pixel
#       for every line, --units window the client pixels before and after
#   under no window manager
#     - the same for xdotool windowmove
#   wm_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
shots=${QP_E2E_SHOTS:-$work}
export LC_ALL=en_US.UTF-8
WM_PID=
at_exit '[[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null'

# ------------------------------------------------------------------ helpers

# openbox is started again if it ends before it has taken the screen (seen
# once on a loaded machine); its output is shown if it never does.
start_openbox() {
    local log try
    log=$(mktemp /tmp/qp_openbox_log_XXXXXX)
    for try in 1 2 3; do
        openbox --sm-disable >"$log" 2>&1 &
        WM_PID=$!
        for _ in $(seq 1 300); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                rm -f "$log"
                return 0
            fi
            kill -0 "$WM_PID" 2>/dev/null || break
            sleep 0.1
        done
        echo "openbox ended (try $try): $(cat "$log")" >&2
        kill "$WM_PID" 2>/dev/null || true
        sleep 1
    done
    rm -f "$log"
    fail "openbox did not start"
}

stop_openbox() {
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    WM_PID=
}

hex() { printf '0x%x' "$1"; }

# other_window TITLE NOT_ID -> a window with that exact title other than NOT_ID
other_window() {
    local w
    for _ in $(seq 1 100); do
        for w in $(xdotool search --name . 2>/dev/null); do
            [[ "$w" != "$2" && "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ]] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# owned_dialog ID OWNER WHAT: transient for OWNER, of dialog type, modal, out
# of the task bar.
owned_dialog() {
    local p
    p=$(xprop -id "$1" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE)
    grep -q "WM_TRANSIENT_FOR(WINDOW): window id # $(hex "$2")\$" <<<"$p" ||
        fail "$3 is not transient for the main window: $p"
    grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' <<<"$p" || fail "$3 is no dialog: $p"
    grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$p" || fail "$3 shows in the task bar: $p"
    grep -q '_NET_WM_STATE_MODAL' <<<"$p" || fail "$3 is not modal: $p"
}

# stacked_above UPPER LOWER: UPPER comes later in _NET_CLIENT_LIST_STACKING
stacked_above() {
    local list up low
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr ',' '\n')
    up=$(grep -nx "$(hex "$1")" <<<"$list" | cut -d: -f1)
    low=$(grep -nx "$(hex "$2")" <<<"$list" | cut -d: -f1)
    [[ -n "$up" && -n "$low" && $up -gt $low ]]
}

# value X Y -> the line a tick writes for client pixel (X, Y), without CR
value() {
    LC_ALL=C awk -v x="$1" -v y="$2" 'BEGIN {
        s = sprintf("%.6f\t%.6f", (x - 933) / 250.0, (y - 261) / -250.0)
        gsub(/-0\.000000/, "0.000000", s); print s }'
}

# Recorded lines without CR, -0 written as 0 (the tool writes -0.000000 for
# a Y of zero).
lines_of() { tr -d '\r' <"$1" | sed 's/-0\.000000/0.000000/g'; }

# follow_origin: CX, CY from where the main window is now.
follow_origin() {
    local wx wy
    read -r wx wy < <(window_origin "$MAIN")
    CX=$((wx + 1)); CY=$((wy + 31))
}

# move_test WHAT: a recording with the cursor still while the main window is
# moved by 200, 50 with xdotool windowmove; the lines give the cursor's
# client position before the move, then after it, nothing else.
move_test() {
    local file="$work/$1.txt" wx wy before after got px py
    choose_target "$file"
    read -r px py < <(scr 933 261)
    xdotool mousemove $px $py click 3
    sleep 1
    read -r wx wy < <(window_origin "$MAIN")
    xdotool windowmove "$MAIN" $((wx + 200)) $((wy + 50))
    sleep 1
    [[ "$(window_origin "$MAIN")" == "$((wx + 200)) $((wy + 50))" ]] ||
        fail "$1: the window is at $(window_origin "$MAIN"), not where it was moved to"
    import -window root "$shots/$1.png"
    xdotool click 3
    sleep 0.3
    [[ "$(window_origin "$MAIN")" == "$((wx + 200)) $((wy + 50))" ]] || fail "$1: the window went back"
    before=$(value 933 261)
    after=$(value 733 211)
    got=$(lines_of "$file" | uniq -c | awk '{ print $2 "\t" $3 }')
    [[ "$got" == "$before"$'\n'"$after" ]] ||
        fail "$1: lines should be $before, then $after; found: $(lines_of "$file" | uniq -c | tr '\t\n' ' ;')"
    [[ $(lines_of "$file" | grep -cxF -e "$before") -ge 10 && $(lines_of "$file" | grep -cxF -e "$after") -ge 10 ]] ||
        fail "$1: too few lines: $(lines_of "$file" | uniq -c | tr '\t\n' ' ;')"
    # The sidecar lists the move, and in screen pixels every line is the
    # pointer's own place, which never moved.
    python3 - "${file%.txt}.json" $((wx + 201)) $((wy + 81)) <<'PY' || fail "$1: the sidecar does not list the move"
import json, sys
(rec,) = json.load(open(sys.argv[1], encoding="utf-8"))["Recordings"]
moves = rec["WindowMoves"]
assert moves and moves[-1]["ClientOrigin"] == [int(sys.argv[2]), int(sys.argv[3])], rec
PY
    got=$("$app" --trajectories "$file" --units screen | tail -n +2 | cut -d, -f4,5 | sort -u)
    [[ "$got" == "$px,$py" ]] || fail "$1: in screen pixels the lines should all be $px,$py; found: $(tr '\n' ' ' <<<"$got")"
    got=$("$app" --trajectories "$file" --units window | tail -n +2 | cut -d, -f4,5 | uniq)
    [[ "$got" == "933,261"$'\n'"733,211" ]] || fail "$1: in window pixels: $(tr '\n' ' ' <<<"$got")"
    follow_origin
    echo "$1: $(wc -l <"$file") lines, $before then $after; on the screen all at $px,$py"
}

# ------------------------------------------------------- under openbox

start_openbox
start_app "$app"
MAIN=$(find_window quillPath1_v1)
xprop -id "$MAIN" WM_CLASS | grep -qx 'WM_CLASS(STRING) = "quillPath1_v1", "quillPath1_v1"' ||
    fail "the main window's class: $(xprop -id "$MAIN" WM_CLASS)"

# The save dialog: owned, and kept above the main window by a click on it.
xdotool mousemove $(scr 139 377) click 1
save=$(wait_window "Save As") || fail "no English save dialog"
sleep 0.5
owned_dialog "$save" "$MAIN" "the save dialog"
stacked_above "$save" "$MAIN" || fail "the save dialog opened below the main window"
xdotool mousemove $(scr 933 261) click 1
sleep 0.5
import -window root "$shots/save_dialog_after_click.png"
stacked_above "$save" "$MAIN" ||
    fail "a click on the main window put it above its save dialog: $(xprop -root _NET_CLIENT_LIST_STACKING)"
xdotool windowactivate --sync "$save" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 1 50); do find_window "Save As" >/dev/null || break; sleep 0.1; done
find_window "Save As" >/dev/null && fail "Escape did not close the save dialog"

# A message box: a refused period (the save dialog follows it; Escape).
set_period abc
xdotool mousemove $(scr 139 377) click 1
box=$(other_window quillPath1_v1 "$MAIN") || fail "no message box for a refused period"
sleep 0.3
owned_dialog "$box" "$MAIN" "the message box"
import -window root "$shots/message_box.png"
xdotool key Return
wait_window "Save As" >/dev/null || fail "no save dialog after the refused period"
sleep 0.3
xdotool key Escape
for _ in $(seq 1 50); do find_window "Save As" >/dev/null || break; sleep 0.1; done
set_period 50

# Alt+drag across a recording: the cursor rests on the grid's centre, drags
# the window by (-150, -100) and then rests on client (1058, 136).
alt="$work/alt.txt"
choose_target "$alt"
xdotool mousemove $(scr 933 261) click 3
sleep 1
read -r wx wy < <(window_origin "$MAIN")
read -r sx sy < <(scr 933 261)
xdotool keydown alt
sleep 0.1
xdotool mousedown 1
for i in $(seq 1 10); do
    xdotool mousemove $((sx - i * 15)) $((sy - i * 10))
    sleep 0.05
done
sleep 0.3
xdotool mouseup 1
xdotool keyup alt
sleep 0.5
[[ "$(window_origin "$MAIN")" == "$((wx - 150)) $((wy - 100))" ]] ||
    fail "Alt+drag by -150, -100 from $wx, $wy left the window at $(window_origin "$MAIN")"
follow_origin
xdotool mousemove $(scr 1058 136)
sleep 1
xdotool click 3
sleep 0.3
[[ "$(window_origin "$MAIN")" == "$((wx - 150)) $((wy - 100))" ]] || fail "the window went back after Alt+drag"
start=$(value 933 261)
end=$(value 1058 136)
[[ $(lines_of "$alt" | head -10 | grep -cxF -e "$start") -eq 10 ]] ||
    fail "Alt+drag: the recording does not start with $start: $(lines_of "$alt" | head -3 | tr '\t\n' ' ;')"
[[ $(lines_of "$alt" | tail -10 | grep -cxF -e "$end") -eq 10 ]] ||
    fail "Alt+drag: the recording does not end with $end: $(lines_of "$alt" | uniq -c | tr '\t\n' ' ;')"
# openbox tells where the window is only when the drag ends; the sampling
# thread asks where the window is with each pointer reading. openbox moves
# the window after the pointer has moved, so while the window follows the
# pointer a sample may see the pointer a step or two ahead of the window
# (0.12, 0.08 in grid units at most), never more.
odd=$(lines_of "$alt" | grep -vxF -e "$end" |
    LC_ALL=C awk -F'\t' '{ if ($1 < -0.121 || $1 > 0.001 || $2 < -0.001 || $2 > 0.081) print }')
[[ -z "$odd" ]] || fail "Alt+drag: lines away from the cursor's place on the window: $(head -3 <<<"$odd" | tr '\t\n' ' ;')"
echo "Alt+drag: $(wc -l <"$alt") lines, $start then $end"

move_test windowmove_openbox
kill_app TERM
stop_openbox

# ------------------------------------------------- under no window manager

start_app "$app"
MAIN=$(find_window quillPath1_v1)
move_test windowmove_no_wm
kill_app TERM
echo "PASS"
