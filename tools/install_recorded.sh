#!/usr/bin/env bash
# make install and make uninstall: installs a build and keeps a list of what
# it installed, of its own, so that uninstall removes exactly those files
# whatever ran since (packaging, or an install elsewhere, rewrites the build's
# install_manifest.txt).
#
#   install_recorded.sh install BUILD_DIR PREFIX   (DESTDIR is honoured)
#   install_recorded.sh uninstall BUILD_DIR
set -euo pipefail
action=${1:-}
build=${2:-}
[[ -n "$build" ]] || { echo "usage: $0 install BUILD_DIR PREFIX | uninstall BUILD_DIR" >&2; exit 2; }
record="$build/installed_files.txt"

case $action in
install)
    prefix=${3:?"usage: $0 install BUILD_DIR PREFIX"}
    cmake --install "$build" --prefix "$prefix"
    # The manifest cmake has just written lists this install's files (with
    # DESTDIR in front); it is kept before anything can rewrite it.
    cp "$build/install_manifest.txt" "$record.new"
    mv "$record.new" "$record"
    ;;
uninstall)
    if [[ ! -f "$record" ]]; then
        echo "nothing to uninstall: no make install is recorded in $build/" >&2
        exit 1
    fi
    xargs -r -d '\n' rm -fv <"$record"
    rm -f "$record"
    ;;
*)
    echo "usage: $0 install BUILD_DIR PREFIX | uninstall BUILD_DIR" >&2
    exit 2
    ;;
esac
