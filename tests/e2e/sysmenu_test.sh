#!/usr/bin/env bash
# The system menu and the about box with the real program: the caption icon
# opens the menu, Escape closes it, Alt+Space opens it again and its letter A
# opens the about box, which its button closes; Escape then ends the tool.
#   sysmenu_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start

start_app "$app"
menu_open() {  # the menu's first entry, "Move", lies under the caption's left end
    [[ $(pixel $(scr 20 12)) != "$(pixel $(scr 20 300))" ]]
}
menu_closed() { ! menu_open; }
xdotool mousemove $(scr 15 -16) click 1   # the caption icon
until_true 10 menu_open || fail "a click on the caption icon did not open the system menu"
xdotool key Escape
until_true 10 menu_closed || fail "Escape did not close the system menu"
xdotool key alt+space
until_true 10 menu_open || fail "Alt+Space did not open the system menu"
xdotool key a
about=$(wait_window "quillPath1_v1 정보") || fail "the about entry did not open the about box"
sleep 0.3
xdotool key Return
for _ in $(seq 1 30); do find_window "quillPath1_v1 정보" >/dev/null || break; sleep 0.1; done
find_window "quillPath1_v1 정보" >/dev/null && fail "the about box did not close"
xdotool key Escape
until_app_ends 5 || fail "Escape did not end the tool"
[[ $APP_STATUS -eq 0 ]] || fail "the tool ended with an error: $(cat "$APP_LOG")"
echo "PASS"
