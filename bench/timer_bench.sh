#!/usr/bin/env bash
# Timer precision with the real clock and the SDL backend, under Xvfb:
# intervals between ticks at 1, 10 and 50 ms over 10 s each.
#   bench/timer_bench.sh [build-dir, build-bench by default] [seconds]
set -euo pipefail
build=${1:-build-bench}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/xvfb_lib.sh"
start_xvfb
"$build/tools/timer_probe" "$seconds" 1 10 50
