#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there:
# every file, the validators of the desktop entry and the AppStream metadata,
# the manual page, the documentation (every page of docs/ and examples/, the
# licence, the copyright file, the links between the pages), the installed
# program's version, the icons' sizes against the images of the tool's icon,
# and the window's X11 class against the desktop entry's StartupWMClass (the
# program under Xvfb).
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
id=org.quillpath.quillPath1_v1
prog=quillPath1_v1
doc=share/doc/quillpath1-v1

prefix=$(mktemp -d /tmp/qp_install_XXXXXX)
cleanup() {
    [[ -n "${APP_PID:-}" ]] && kill "$APP_PID" 2>/dev/null || true
    rm -rf "$prefix"
    [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

# ---- every file, and nothing else (no bytecode of the Python package)
icon_sizes=$(identify -format '%wx%h\n' "$source/res/icon128.ico" | sort -un)
[[ -n "$icon_sizes" ]] || fail "no image sizes read from res/icon128.ico"
expected=(
    "bin/$prog"
    "share/applications/$id.desktop"
    "share/man/man1/$prog.1.gz"
    "share/metainfo/$id.metainfo.xml"
)
for size in $icon_sizes; do expected+=("share/icons/hicolor/$size/apps/$id.png"); done
# The documentation: the source's README, licence, changelog and citation,
# every file of docs/ and examples/, the copyright file and the changelog in
# Debian's form.
for f in README.md LICENSE CHANGELOG.md CITATION.cff copyright changelog.Debian.gz; do expected+=("$doc/$f"); done
while IFS= read -r f; do expected+=("$doc/$f"); done < <(cd "$source" && find docs examples python/examples -type f -not -path '*/__pycache__/*' | sort)
# The Python package, sources only, where the system's python3 looks under a
# prefix other than /usr.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
minor=$("$python" -c 'import sys; print(sys.version_info[1])')
pylib=lib/python3.$minor/dist-packages
while IFS= read -r f; do expected+=("$pylib/quillpath/${f##*/}"); done < <(cd "$source" && find python/quillpath -name '*.py' | sort)
for f in "${expected[@]}"; do
    [[ -f "$prefix/$f" ]] || fail "missing $f"
done
[[ -x "$prefix/bin/$prog" ]] || fail "bin/$prog is not executable"
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$found" == "$wanted" ]] || fail "installed files differ:$(diff <(echo "$wanted") <(echo "$found") | sed 's/^/\n  /')"

# ---- the Python package imports from the system's python3, from that
# folder and, installed under /usr, from Debian's own; both are on its path
# (the latter as /usr/local's).
import_check='import quillpath, sys; print(quillpath.__file__); quillpath.Recorder; quillpath.launch; quillpath.read_recordings'
where=$(PYTHONPATH="$prefix/$pylib" "$python" -B -c "$import_check") || fail "quillpath does not import from $prefix/$pylib"
[[ "$where" == "$prefix/$pylib/quillpath/__init__.py" ]] || fail "quillpath imported from $where"
usr=$(mktemp -d /tmp/qp_install_usr_XXXXXX)
DESTDIR="$usr" cmake --install "$build" --prefix /usr >/dev/null
where=$(PYTHONPATH="$usr/usr/lib/python3/dist-packages" "$python" -B -c "$import_check") ||
    fail "quillpath does not import from /usr/lib/python3/dist-packages"
[[ "$where" == "$usr/usr/lib/python3/dist-packages/quillpath/__init__.py" ]] || fail "quillpath under /usr imported from $where"
[[ -z "$(find "$usr" -name '__pycache__' -o -name '*.pyc')" ]] || fail "bytecode installed under /usr"
rm -rf "$usr"
"$python" -c 'import sys; sys.exit(not {"/usr/local/'"$pylib"'", "/usr/lib/python3/dist-packages"} <= set(sys.path))' ||
    fail "$python does not look in /usr/local/$pylib and /usr/lib/python3/dist-packages"

# ---- validators
desktop="$prefix/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate rejects $id.metainfo.xml: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1)"
# The manual page renders without warnings, shows the example and names the
# documentation's folder.
man_gz="$prefix/share/man/man1/$prog.1.gz"
warnings=$(zcat "$man_gz" | groff -man -ww -z 2>&1) || fail "groff fails on $prog.1"
[[ -z "$warnings" ]] || fail "groff warns on $prog.1: $warnings"
man_text=$(MANWIDTH=200 man -l "$man_gz" 2>/dev/null | sed 's/\xe2\x80\x90/-/g')
grep -q -- '--period 10 --output trial3.txt --record --duration 30' <<<"$man_text" ||
    fail "the manual page lacks the example"
grep -q -- "/usr/share/doc/quillpath1-v1/" <<<"$man_text" || fail "the manual page does not name the documentation's folder"

# ---- documentation: the licence as in the source, a machine-readable
# copyright file whose licence text is the licence's, and every link between
# the pages (and to their pictures and examples) leads to an installed file
# and, with a #part, to a heading there.
cmp -s "$source/LICENSE" "$prefix/$doc/LICENSE" || fail "$doc/LICENSE differs from the source's"
python3 - "$prefix/$doc" <<'PY' || fail "the documentation's copyright file or links"
import pathlib, re, sys
root = pathlib.Path(sys.argv[1])
problems = []

# DEP-5: the format line, one Files: * paragraph under MIT, and the licence
# text as LICENSE has it (from its permission notice on).
copyright = (root / "copyright").read_text(encoding="utf-8")
if not copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
    problems.append("copyright: no DEP-5 Format line first")
if not re.search(r"^Files: \*\nCopyright: .*The quillPath1_v1 developers\nLicense: MIT$", copyright, re.M):
    problems.append("copyright: no 'Files: *' paragraph with our copyright under MIT")
body = copyright.rsplit("\nLicense: MIT\n", 1)[-1]
text = "\n".join("" if l == " ." else l[1:] for l in body.splitlines())
licence = (root / "LICENSE").read_text(encoding="utf-8")
notice = licence[licence.index("Permission is hereby granted"):].strip()
if text.strip() != notice:
    problems.append("copyright: its MIT text is not LICENSE's")

def slug(heading):
    s = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return s.replace(" ", "-")

def anchors(page):
    return {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", page.read_text(encoding="utf-8"), re.M)}

pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
for page in pages:
    text = page.read_text(encoding="utf-8")
    text = re.sub(r"```.*?```", "", text, flags=re.S)  # no links inside code
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, part = target.partition("#")
        dest = (page.parent / path).resolve() if path else page
        if not dest.exists():
            problems.append(f"{page.relative_to(root)}: the link {target} leads nowhere")
        elif part and dest.suffix == ".md" and part not in anchors(dest):
            problems.append(f"{page.relative_to(root)}: no heading #{part} in {dest.name}")
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

# ---- the program, without a display: --version, a wrong command line, the measures
version_line=$(env -u DISPLAY "$prefix/bin/$prog" --version) || fail "--version exits with $?"
code=0
wrong=$(env -u DISPLAY "$prefix/bin/$prog" --record 2>&1 >/dev/null) || code=$?
[[ $code -eq 2 && "$wrong" == "$prog: --record needs --output FILE"$'\n'"Try '$prog --help'." ]] ||
    fail "--record alone gives exit $code and '$wrong'"
# The measures of a three-line file, straight up.
printf '0.000000\t0.000000\r\n0.000000\t0.100000\r\n0.000000\t0.200000\r\n' >"$prefix/trial.txt"
csv=$(env -u DISPLAY "$prefix/bin/$prog" --measures "$prefix/trial.txt" --period 10) || fail "--measures exits with $?"
rm -f "$prefix/trial.txt"
[[ "$(head -1 <<<"$csv")" == Recording,Label,FirstLine,Lines,* && "$(sed -n 2p <<<"$csv")" == 1,,1,3,* ]] ||
    fail "--measures printed '$csv'"

# ---- one version everywhere: the program, the metadata, the manual page
version=${version_line#"$prog "}
[[ "$version_line" =~ ^$prog\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version says '$version_line'"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata's release is not $version"
zgrep -q "^\.TH .*\"$prog $version\"" "$man_gz" || fail "the manual page's version is not $version"

# ---- icons: PNGs of the sizes their folders name
for size in $icon_sizes; do
    png="$prefix/share/icons/hicolor/$size/apps/$id.png"
    [[ -f "$png" ]] || continue
    kind=$(file -b "$png")
    [[ "$kind" == "PNG image data, ${size/x/ x }, 8-bit/color RGBA"* ]] || fail "$size icon is '$kind'"
done

# ---- the window's X11 class is the entry's StartupWMClass
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n "$wm_class" ]] || fail "no StartupWMClass in the desktop entry"
source "$source/tests/e2e/xvfb_lib.sh"
trap 'stop_xvfb; cleanup' EXIT
start_xvfb
# A program that ends before its window shows (a display not quite ready on
# a loaded machine) is started once more; its output is shown if it fails.
log=$(mktemp /tmp/qp_install_log_XXXXXX)
window=""
for try in 1 2; do
    "$prefix/bin/$prog" >"$log" 2>&1 &
    APP_PID=$!
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -1 || true)
        [[ -n "$window" ]] && break
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$window" ]] && break
    kill -0 "$APP_PID" 2>/dev/null && break
    echo "the installed program ended (try $try): $(cat "$log")" >&2
    sleep 1
done
rm -f "$log"
if [[ -z "$window" ]]; then
    fail "the installed program showed no window"
else
    class=$(xprop -id "$window" WM_CLASS)
    [[ "$class" == "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ]] ||
        fail "window class is '$class', the desktop entry says '$wm_class'"
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed and checked: ${#expected[@]} files, icons $(echo $icon_sizes), version $version, WM_CLASS $wm_class"
