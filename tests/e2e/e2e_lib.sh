# The start of every end-to-end script, after `set -euo pipefail` and
# `app=$1`:
#
#   source "$(dirname "$0")/e2e_lib.sh"
#   e2e_start
#
# e2e_start gives the script an Xvfb of its own ($DISPLAY), a work folder
# ($work), the sanitizers' options and one exit trap, which runs what the
# script handed to at_exit (last first), unmounts a small disk still
# mounted, stops the program and Xvfb, checks every sidecar of the tool left
# in the work folder against docs/sidecar.schema.json (a script fails when
# one does not pass) and removes the work folder. `fail` ends the script
# with a message; the drive helpers are sourced too.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_lib.sh"
source "$here/drive_lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }

E2E_AT_EXIT=()
# at_exit COMMAND: run by the exit trap, before the program and Xvfb stop.
at_exit() { E2E_AT_EXIT=("$1" "${E2E_AT_EXIT[@]}"); }

E2E_UNCHECKED=()
# sidecar_unchecked FILE: a sidecar of ours the script damaged on purpose,
# left out of the schema check at the end.
sidecar_unchecked() { E2E_UNCHECKED+=(--except "$1"); }

e2e_end() {
    local status=$? step
    for step in "${E2E_AT_EXIT[@]}"; do eval "$step" || true; done
    [[ -n "${mnt:-}" ]] && umount "$mnt" 2>/dev/null || true
    stop_xvfb
    if [[ -n "${work:-}" && -d "$work" ]]; then
        python3 "$here/check_sidecars.py" "$here/../../docs/sidecar.schema.json" "$work" "${E2E_UNCHECKED[@]}" ||
            { echo "FAIL: a sidecar does not match docs/sidecar.schema.json" >&2; status=1; }
        rm -rf "$work"
    fi
    exit "$status"
}

# e2e_start [SCREEN [DPI]]: the screen's size and the Xft.dpi resource as
# start_xvfb takes them (a 1920x1080 screen, no resource, by default).
e2e_start() {
    # Leaks inside the system's libraries (D-Bus, X11) are not ours to report.
    export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
    start_xvfb "$@"
    work=$(mktemp -d /tmp/qp_e2e_XXXXXX)
    mnt=
    trap e2e_end EXIT
}

# record_in_work NAME PERIOD SECONDS: an unattended recording of SECONDS at
# PERIOD ms into $work/NAME, run from $work; its exit status in rc, its
# output in $work/out and $work/err, its line count in n.
record_in_work() {
    rc=0
    (cd "$work" && timeout 60 "$app" --period "$2" --output "$1" --record --duration "$3") \
        >"$work/out" 2>"$work/err" || rc=$?
    n=$(wc -l <"$work/$1" 2>/dev/null || echo 0)
}

# small_disk: (root only) a tmpfs of 64 KiB at $work/small with one page of
# 16 left, its path in $mnt; the exit trap unmounts it. False where it cannot
# be made (not root, no tmpfs).
small_disk() {
    [[ $(id -u) -eq 0 ]] && mkdir -p "$work/small" && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null ||
        return 1
    mnt="$work/small"
    head -c $((15 * 4096)) /dev/zero >"$mnt/filler"
}

# unmount_small_disk: done with it before the end.
unmount_small_disk() {
    umount "$mnt"
    mnt=
}
