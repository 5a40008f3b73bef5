# Shared helpers for scripts that run the real program under Xvfb.
# start_xvfb: starts Xvfb 1920x1080x24 on a free display, exports DISPLAY,
# and stops it when the script exits.

start_xvfb() {
    # Xvfb picks a free display itself (and clears locks of servers that died)
    # and writes its number to the given descriptor.
    local numfile n
    numfile=$(mktemp /tmp/qp_xvfb_XXXXXX)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        n=$(tr -dc '0-9' <"$numfile")
        if [[ -n "$n" ]] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
            rm -f "$numfile"
            export DISPLAY=":$n"
            trap 'stop_xvfb' EXIT
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numfile"
    echo "no X server could be started" >&2
    return 1
}

stop_xvfb() {
    [[ -n "${APP_PID:-}" ]] && kill "$APP_PID" 2>/dev/null || true
    [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true
    [[ -n "${APP_LOG:-}" ]] && rm -f "$APP_LOG"
    wait 2>/dev/null || true
}

# pixel X Y -> "R,G,B" of the screen pixel
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 2p | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# find_window TITLE -> id of a window with exactly that title (titles are
# compared here: xdotool's own pattern matching misses non-ASCII titles).
find_window() {
    local w
    for w in $(xdotool search --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ]] && { echo "$w"; return 0; }
    done
    return 1
}

# Waits (up to 30 s) for a window whose title matches exactly; prints its id.
wait_window() {
    local id
    for _ in $(seq 1 300); do
        id=$(find_window "$1" || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "window '$1' did not appear" >&2
    return 1
}

# window_origin ID -> "X Y" of the window's top-left corner on the screen
window_origin() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'
}

# until_true SECONDS COMMAND... -> succeeds as soon as COMMAND does, polling
# every 0.1 s; fails when it has not within SECONDS. A loaded machine can take
# far longer than usual to show a change, so checks wait for it, not a guess.
until_true() {
    local tries=$(( $1 * 10 )); shift
    for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
