# Set-up shared by the benches that time the tool beside the floor program
# (tick_bench.sh, thread_bench.sh); sourced by them.
#
#   timed_run_setup BUILD_DIR WORK_PREFIX [OTHER_PROGRAM]
#
# Sets app, floor and hook to the tool, bench/floor_poller and
# bench/libtick_hook.so of BUILD_DIR (an absolute path) and exits with the
# command that builds them when one of these, or OTHER_PROGRAM, is missing;
# sources the Xvfb and driving helpers; makes the work folder `work`
# (/tmp/WORK_PREFIX_XXXXXX) with its `manifest` path, and sets `hz`, the
# kernel's clock ticks a second that /proc counts CPU time in.
timed_run_setup() {
    local build=$1 prefix=$2 other=${3:-} f lib
    app=$build/quillPath1_v1
    floor=$build/bench/floor_poller
    hook=$build/bench/libtick_hook.so
    for f in "$app" "$floor" "$hook" ${other:+"$other"}; do
        [[ -e "$f" ]] || { echo "missing $f (cmake --build $build --target quillPath1_v1 floor_poller tick_hook)" >&2; exit 1; }
    done
    lib=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e" && pwd)
    source "$lib/xvfb_lib.sh"
    source "$lib/drive_lib.sh"
    work=$(mktemp -d "/tmp/${prefix}_XXXXXX")
    manifest=$work/manifest.tsv
    hz=$(getconf CLK_TCK)
}
