#!/usr/bin/env bash
# Runs a command with DISPLAY set to an Xvfb of its own.
#   with_xvfb.sh command [args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
start_xvfb
"$@"
