# Shared helpers for scripts that run the real program under Xvfb.
# start_xvfb [SCREEN [DPI]]: starts Xvfb (1920x1080x24 unless SCREEN says
# otherwise) on a free display, exports DISPLAY, and stops it when the script
# exits. With DPI, the root window's Xft.dpi resource is set to it with xrdb,
# as a desktop scaled to DPI / 96 does. The server does not reset when its
# last client goes (-noreset), so the resource stays between programs.

start_xvfb() {
    # Xvfb picks a free display itself (and clears locks of servers that died)
    # and writes its number to the given descriptor.
    local numfile n screen=${1:-1920x1080x24} dpi=${2:-}
    numfile=$(mktemp /tmp/qp_xvfb_XXXXXX)
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        n=$(tr -dc '0-9' <"$numfile")
        if [[ -n "$n" ]] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
            rm -f "$numfile"
            export DISPLAY=":$n"
            trap 'stop_xvfb' EXIT
            if [[ -n "$dpi" ]]; then
                echo "Xft.dpi: $dpi" | xrdb -nocpp -merge - || { echo "xrdb failed" >&2; return 1; }
            fi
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

# whole_lines FILE: every line a sample ("%f<TAB>%f" and CR LF), the last one
# ended too; calls the script's fail otherwise.
sample_line='^-?\d+\.\d{6}\t-?\d+\.\d{6}\r$'
whole_lines() {
    local bad
    bad=$(grep -cvP "$sample_line" "$1" || true)
    [[ $bad -eq 0 ]] || fail "$bad broken lines in $1: $(grep -vP "$sample_line" "$1" | head -3 | tr '\r\t' ' ,')"
    [[ ! -s "$1" || $(tail -c 1 "$1" | od -An -c | tr -d ' ') == '\n' ]] || fail "$1 ends inside a line"
}
