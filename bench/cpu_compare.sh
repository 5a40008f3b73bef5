#!/usr/bin/env bash
# CPU use of two builds of the program, measured in turns (the load of a
# shared machine drifts; turns spread it over both): for example a build of
# the commit before a change and one after it.
#   bench/cpu_compare.sh before-build-dir after-build-dir [seconds] [rounds]
# A build of another commit: git worktree add /tmp/qp_old <commit>, then
# cmake -S /tmp/qp_old -B /tmp/qp_old/build -DCMAKE_BUILD_TYPE=Release and
# cmake --build /tmp/qp_old/build --target quillPath1_v1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=$1
after=$2
seconds=${3:-20}
rounds=${4:-2}
for round in $(seq 1 "$rounds"); do
    for build in "$before" "$after"; do
        echo "== round $round: $build"
        "$here/cpu_bench.sh" "$build" "$seconds" || echo "(run failed)"
    done
done
