# Driving the real program under Xvfb, for the end-to-end tests and the bench
# scripts (sourced after xvfb_lib.sh).

# SCALE: the display's scale the program runs at (1 unless the script sets
# it); client points given to scr are logical and become device pixels.
SCALE=${SCALE:-1}

# start_app BINARY [ARG...]: starts it with the arguments, waits for its window, sets APP_PID, CX, CY
# (the client area's top-left on the screen). A program that ends before its
# window shows (a display that is not ready yet) is started once more.
start_app() {
    local win wx wy try
    APP_LOG=$(mktemp /tmp/qp_app_log_XXXXXX)
    for try in 1 2; do
        "$@" >"$APP_LOG" 2>&1 &
        APP_PID=$!
        win=
        for _ in $(seq 1 300); do
            win=$(find_window quillPath1_v1 || true)
            [[ -n "$win" ]] && break
            kill -0 "$APP_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [[ -n "$win" ]]; then
            sleep 1  # placed, centred and painted
            read -r wx wy < <(window_origin "$win")
            CX=$((wx + 1 * SCALE)); CY=$((wy + 31 * SCALE))
            return 0
        fi
        if kill -0 "$APP_PID" 2>/dev/null; then
            echo "the program's window did not appear" >&2
            return 1
        fi
        echo "the program ended (try $try): $(cat "$APP_LOG")" >&2
        sleep 1
    done
    return 1
}
scr() { echo "$((CX + $1 * SCALE)) $((CY + $2 * SCALE))"; }

# until_app_ends SECONDS: true once the program has ended, its exit status in
# APP_STATUS; false when it still runs after SECONDS.
until_app_ends() {
    for _ in $(seq 1 $(($1 * 10))); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            APP_STATUS=0
            wait "$APP_PID" 2>/dev/null || APP_STATUS=$?
            APP_PID=
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# kill_app SIGNAL: sends it to the program and waits until it is gone.
kill_app() {
    kill "-$1" "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

# set_period MS: types the period into the period edit.
set_period() {
    xdotool mousemove $(scr 190 309) click --repeat 3 1
    xdotool key ctrl+a
    xdotool type -- "$1"
}

# The save dialog's title in the language the program takes from the locale
# (LC_ALL, else LC_MESSAGES, else LANG; Korean when it starts with "ko").
save_title() {
    local l=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
    if [[ $l == ko* ]]; then echo "다른 이름으로 저장"; else echo "Save As"; fi
}

# The title of the question whether to replace a file, in the same language.
confirm_title() {
    local l=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
    if [[ $l == ko* ]]; then echo "다른 이름으로 저장 확인"; else echo "Confirm Save As"; fi
}

# save_as PATH [exists]: a click on the apply button, the full path typed in
# the save dialog, Enter; with "exists", the question whether to replace the
# file is answered yes (the tool then appends to it).
save_as() {
    xdotool mousemove $(scr 139 377) click 1
    wait_window "$(save_title)" >/dev/null
    sleep 0.3
    xdotool type --delay 10 -- "$1"
    xdotool key Return
    if [[ ${2:-} == exists ]]; then
        wait_window "$(confirm_title)" >/dev/null
        sleep 0.3
        xdotool key y
    fi
}

# choose_target PATH [exists]: save_as, then waits until the save dialog is
# gone.
choose_target() {
    save_as "$@"
    for _ in $(seq 1 50); do
        find_window "$(save_title)" >/dev/null || return 0
        sleep 0.1
    done
    echo "the save dialog did not close" >&2
    return 1
}

# cpu_ticks PID: utime + stime in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# cpu_percent PID SECONDS: share of one core used over the next SECONDS.
cpu_percent() {
    local hz a b
    hz=$(getconf CLK_TCK)
    a=$(cpu_ticks "$1"); sleep "$2"; b=$(cpu_ticks "$1")
    awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", (b - a) * 100 / hz / s }'
}

# tool_windows: how many windows are titled like the tool (the dialog and the
# message boxes over it).
tool_windows() {
    local w n=0
    for w in $(xdotool search --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == quillPath1_v1 ]] && n=$((n + 1))
    done
    echo "$n"
}
