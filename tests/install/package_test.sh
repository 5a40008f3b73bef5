#!/usr/bin/env bash
# Makes the Debian package of the build (as make package does) into a
# temporary folder and checks it: its fields and dependencies, its files (the
# documentation, the licence and the copyright file among them, as in the
# source), that lintian finds no error in it (its warnings are printed), and
# that dpkg would install it here with every dependency met.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
id=org.quillpath.quillPath1_v1
prog=quillPath1_v1

out=$(mktemp -d /tmp/qp_package_XXXXXX)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "FAIL: no single .deb in $(ls "$out")" >&2; exit 1; }
deb=${debs[0]}

# ---- fields
field() { dpkg-deb --field "$deb" "$1"; }
version=$("$build/$prog" --version)
version=${version#"$prog "}
[[ "$(field Package)" == quillpath1-v1 ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', the program says $version"
[[ "$(basename "$deb")" == "quillpath1-v1_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "file name $(basename "$deb")"
depends=$(field Depends)
depends_on() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
# The package of every shared library the program links, and the fonts it
# draws with.
needs=(fonts-nanum fonts-dejavu-core)
for lib in $(readelf -d "$build/$prog" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    owner=$(dpkg -S "*/$lib" 2>/dev/null | sed -n "s/:$(dpkg --print-architecture): .*//p" | head -1)
    [[ -n "$owner" ]] || { fail "no package holds $lib"; continue; }
    needs+=("$owner")
done
for need in "${needs[@]}"; do
    depends_on "$need" || fail "Depends lacks $need: $depends"
done
depends_on libsdl2-2.0-0 || fail "Depends lacks SDL: $depends"
# The Python package is for scripts: Python is suggested, not needed.
[[ "$(field Suggests)" == python3 ]] || fail "Suggests is '$(field Suggests)', not python3"

# ---- files, under /usr
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort)
doc=usr/share/doc/quillpath1-v1
for f in "usr/bin/$prog" "usr/share/applications/$id.desktop" "usr/share/man/man1/$prog.1.gz" \
    "usr/share/metainfo/$id.metainfo.xml" "usr/share/icons/hicolor/48x48/apps/$id.png" \
    "$doc/copyright" "$doc/changelog.Debian.gz" "$doc/README.md" "$doc/LICENSE" "$doc/CHANGELOG.md" \
    "$doc/CITATION.cff" "$doc/docs/sidecar.schema.json" $(cd "$source" && find docs examples python/examples -type f -not -path '*/__pycache__/*' | sed "s|^|$doc/|"); do
    grep -qx "$f" <<<"$contents" || fail "the package lacks /$f"
done
# The Python package, its sources and nothing else.
pylib=usr/lib/python3/dist-packages/quillpath
[[ "$(grep "^$pylib/" <<<"$contents" | sed 's|.*/||' | sort)" == "$(cd "$source/python/quillpath" && ls *.py | sort)" ]] ||
    fail "the package's /$pylib holds: $(grep "^$pylib/" <<<"$contents" | tr '\n' ' ')"
# The licence, the copyright file and the schema as in the source; the
# manual page and the changelog compressed.
dpkg-deb -x "$deb" "$out/root"
for pair in LICENSE:LICENSE dist/copyright:copyright docs/sidecar.schema.json:docs/sidecar.schema.json; do
    cmp -s "$source/${pair%%:*}" "$out/root/$doc/${pair#*:}" || fail "/$doc/${pair#*:} differs from the source's ${pair%%:*}"
done
# The Python package imports from its contents with the system's python3.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
where=$(PYTHONPATH="$out/root/usr/lib/python3/dist-packages" "$python" -B -c \
    'import quillpath; print(quillpath.__file__); quillpath.Recorder; quillpath.launch; quillpath.read_recordings') ||
    fail "quillpath does not import from the package's contents"
[[ "$where" == "$out/root/$pylib/__init__.py" ]] || fail "quillpath imported from $where"
for gz in "usr/share/man/man1/$prog.1.gz" "$doc/changelog.Debian.gz"; do
    gzip -t "$out/root/$gz" 2>/dev/null || fail "/$gz is not gzip"
done

# ---- lintian: no error; its warnings are shown, not failed on. It wants no
# root, but runs as root too.
if lintian --fail-on error "$deb" >"$out/lintian.log" 2>"$out/lintian.err"; then
    grep -q '^W: ' "$out/lintian.log" && { echo "lintian warnings:"; grep '^W: ' "$out/lintian.log"; }
else
    fail "lintian finds errors: $(cat "$out/lintian.log" "$out/lintian.err")"
fi

# ---- dpkg would install it: every dependency is known and met
if [[ $(id -u) -eq 0 ]]; then
    dpkg --dry-run -i "$deb" >"$out/dpkg.log" 2>&1 || fail "dpkg --dry-run -i: $(cat "$out/dpkg.log")"
else
    apt-get install --simulate "$deb" >"$out/apt.log" 2>&1 || fail "apt-get --simulate: $(cat "$out/apt.log")"
fi

if [[ $failures -gt 0 ]]; then
    dpkg-deb --info "$deb" >&2
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "$(basename "$deb"): Depends: $depends"
