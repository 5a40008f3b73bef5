#!/usr/bin/env bash
# make install then make uninstall, as the Makefile runs them, into a staging
# prefix: packaging in between (which rewrites the build's manifest with the
# package's /usr paths) does not change what uninstall removes; it removes
# exactly the installed files; a second uninstall says nothing is recorded
# and fails.
#
#   uninstall_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
script="$source/tools/install_recorded.sh"

stage=$(mktemp -d /tmp/qp_uninstall_XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$stage/prefix/share/applications"
echo keep >"$stage/prefix/share/applications/other.desktop"  # not ours
bash "$script" install "$build" "$stage/prefix" >/dev/null
installed=$(cd "$stage/prefix" && find . -type f ! -name other.desktop | sort)
[[ -n "$installed" ]] || fail "nothing was installed"

cpack --config "$build/CPackConfig.cmake" -B "$stage/package" >"$stage/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$stage/cpack.log")"
grep -q "^/usr/" "$build/install_manifest.txt" ||
    fail "packaging no longer rewrites the manifest: this test shows nothing"

bash "$script" uninstall "$build" >"$stage/out" 2>&1 || fail "uninstall failed: $(cat "$stage/out")"
left=$(cd "$stage/prefix" && find . -type f | sort)
[[ "$left" == "./share/applications/other.desktop" ]] || fail "after uninstall the prefix holds: $left"
[[ $(wc -l <"$stage/out") -eq $(wc -l <<<"$installed") ]] ||
    fail "uninstall removed other files: $(cat "$stage/out")"

code=0
bash "$script" uninstall "$build" >"$stage/out" 2>&1 || code=$?
[[ $code -eq 1 ]] || fail "a second uninstall gave exit status $code"
grep -q "no make install is recorded" "$stage/out" || fail "a second uninstall says: $(cat "$stage/out")"
echo "PASS: $(wc -l <<<"$installed") files installed and removed, a second uninstall refused"
