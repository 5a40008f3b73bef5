#!/usr/bin/env bash
# Files the program writes never destroy what was there, with the real
# program (the snapshot and the refusals need no display; --output is tried
# with one, so that a window it opened would show as a hang):
#  1. a snapshot that fails (a full file system, a file size limit, with
#     SIGXFSZ ignored or at its default) leaves the old picture byte for
#     byte and no file of its own;
#  2. a snapshot onto a device, a named pipe (within a second), the sample
#     file, its sidecar, or a hard link to either is refused, all unchanged;
#     onto a symbolic link it replaces the link's file and keeps its mode;
#  3. --output onto a sidecar of the program (or a hard link to one) is
#     refused before any window, the sidecar byte for byte;
#  4. without a display, --output --record neither creates the target nor
#     changes an existing one (not even a missing last line end);
#  5. an unattended 1 s recording at 10 ms beside another program's file of
#     the sidecar's name: 100 lines, that file untouched, one warning, exit 0.
#   safe_files_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
e2e_start
# snapshot PNG [WRAPPER...]: the replay's snapshot of trial.txt into PNG without
# a display; sets rc.
snapshot() {
    local png=$1; shift
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$app" --replay "$work/trial.txt" --snapshot "$png" \
        >"$work/out" 2>"$work/err" || rc=$?
}
# unchanged FILE COPY WHAT: FILE is byte for byte COPY.
unchanged() { cmp -s "$1" "$2" || fail "$3: $1 changed"; }
# listing FOLDER: its names and kinds, to see files left behind.
listing() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f %y\n' | sort); }

# A recording of 200 lines with its sidecar, and a picture of it from before.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200; i++) printf "%f\t%f\r\n", 0.5 * sin(i / 9), 0.5 * cos(i / 7) }' \
    >"$work/trial.txt"
cat >"$work/trial.json" <<'JSON'
{"SoftwareName": "quillPath1_v1", "SoftwareVersion": "1.0.0.1", "SampleFile": "trial.txt",
 "Recordings": [{"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50,
                 "FirstLine": 1, "LineCount": 200, "StopReason": "right button"}],
 "Markers": []}
JSON
cp "$work/trial.txt" "$work/trial.txt.orig"
cp "$work/trial.json" "$work/trial.json.orig"
snapshot "$work/ref.png"
[[ $rc -eq 0 ]] || fail "the reference snapshot failed: $(cat "$work/err")"
printf 'an old picture' >"$work/old.orig"

# --- 1. failed and killed snapshots
mkdir "$work/pics"
cp "$work/old.orig" "$work/pics/old.png"
before=$(listing "$work/pics")
snapshot "$work/pics/old.png" bash -c 'trap "" XFSZ; ulimit -f 4; exec "$@"' limit
[[ $rc -eq 1 ]] || fail "a file size limit gave exit status $rc"
grep -q "old.png: File too large" "$work/err" || fail "size limit: $(cat "$work/err")"
unchanged "$work/pics/old.png" "$work/old.orig" "a file size limit"
[[ $(listing "$work/pics") == "$before" ]] || fail "a file size limit left: $(listing "$work/pics")"
echo "file size limit: exit 1, $(cat "$work/err")"

# Started with SIGXFSZ at its default (which would kill it mid-write), the
# program ignores it itself: the write fails as above, nothing is killed.
snapshot "$work/pics/old.png" bash -c 'trap - XFSZ; ulimit -c 0; ulimit -f 4; exec "$@"' default
[[ $rc -eq 1 ]] || fail "SIGXFSZ at its default: exit status $rc"
unchanged "$work/pics/old.png" "$work/old.orig" "SIGXFSZ"
[[ $(listing "$work/pics") == "$before" ]] || fail "SIGXFSZ left: $(listing "$work/pics")"
echo "SIGXFSZ at its default: refused with exit 1, the old picture whole, nothing left behind"

if [[ $(id -u) -eq 0 ]] && mkdir -p "$work/small" && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
    mnt="$work/small"
    cp "$work/old.orig" "$mnt/old.png"
    head -c $((15 * 4096)) /dev/zero >"$mnt/filler" 2>/dev/null || true  # full but for a page or less
    before=$(listing "$mnt")
    snapshot "$mnt/old.png"
    [[ $rc -eq 1 ]] || fail "a full file system gave exit status $rc"
    grep -q "No space left on device" "$work/err" || fail "full: $(cat "$work/err")"
    unchanged "$mnt/old.png" "$work/old.orig" "a full file system"
    [[ $(listing "$mnt") == "$before" ]] || fail "a full file system left: $(listing "$mnt")"
    echo "full file system: exit 1, $(cat "$work/err")"
    unmount_small_disk
else
    echo "full file system: skipped (needs root and tmpfs)"
fi

# --- 2. what a snapshot may not replace
if mknod "$work/full" c 1 7 2>/dev/null; then
    snapshot "$work/full"
    [[ $rc -eq 1 && $(stat -c '%F %t,%T' "$work/full") == "character special file 1,7" ]] ||
        fail "a device: exit status $rc, now $(stat -c '%F %t,%T' "$work/full")"
    echo "device: exit 1, $(cat "$work/err")"
else
    echo "device: skipped (needs the right to make device nodes)"
fi
mkfifo "$work/pipe.png"
t0=$(now_ms)
snapshot "$work/pipe.png" timeout 10
t1=$(now_ms)
[[ $rc -eq 1 && -p "$work/pipe.png" ]] || fail "a named pipe: exit status $rc"
((t1 - t0 < 1000)) || fail "a named pipe took $((t1 - t0)) ms to be refused"
echo "named pipe: refused after $((t1 - t0)) ms"

ln "$work/trial.txt" "$work/hard.txt"
ln "$work/trial.json" "$work/hard.json"
for target in trial.txt trial.json hard.txt hard.json; do
    snapshot "$work/$target"
    [[ $rc -eq 1 ]] || fail "a snapshot onto $target: exit status $rc"
    grep -q "are the same file" "$work/err" || fail "$target: $(cat "$work/err")"
    unchanged "$work/trial.txt" "$work/trial.txt.orig" "a snapshot onto $target"
    unchanged "$work/trial.json" "$work/trial.json.orig" "a snapshot onto $target"
done
echo "onto the recording, its sidecar and their hard links: refused, $(cat "$work/err")"

cp "$work/old.orig" "$work/linked.png"
chmod 640 "$work/linked.png"
ln -s linked.png "$work/link.png"
snapshot "$work/link.png"
[[ $rc -eq 0 ]] || fail "a snapshot onto a symbolic link: $(cat "$work/err")"
[[ -L "$work/link.png" ]] || fail "the symbolic link was replaced"
unchanged "$work/linked.png" "$work/ref.png" "through the link"
[[ $(stat -c %a "$work/linked.png") == 640 ]] || fail "the mode became $(stat -c %a "$work/linked.png")"
echo "symbolic link: the file it points at replaced, mode 640 kept"

# --- 3. --output onto a sidecar of the program
for target in trial.json hard.json; do
    rc=0
    timeout 20 "$app" --output "$work/$target" --record --duration 1 >"$work/out" 2>"$work/err" || rc=$?
    [[ $rc -eq 1 ]] || fail "--output onto $target: exit status $rc"
    grep -q "$target is a sidecar of quillPath1_v1" "$work/err" || fail "$target: $(cat "$work/err")"
    unchanged "$work/trial.json" "$work/trial.json.orig" "--output onto $target"
done
echo "--output onto a sidecar: exit 1, $(cat "$work/err")"

# --- 4. no display: nothing created, nothing changed
printf '0.100000\t0.200000' >"$work/unended.txt"
cp "$work/unended.txt" "$work/unended.orig"
touch -d '2020-01-01 00:00' "$work/unended.txt"
for target in new.txt unended.txt; do
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$app" --output "$work/$target" --record --duration 1 \
        >"$work/out" 2>"$work/err" || rc=$?
    [[ $rc -eq 1 ]] || fail "no display, --output $target: exit status $rc"
    grep -q "no display" "$work/err" || fail "no display: $(cat "$work/err")"
done
[[ ! -e "$work/new.txt" && ! -e "$work/new.json" ]] || fail "no display: the target or its sidecar was created"
unchanged "$work/unended.txt" "$work/unended.orig" "no display"
[[ $(stat -c %Y "$work/unended.txt") == $(date -d '2020-01-01 00:00' +%s) ]] || fail "no display: unended.txt touched"
[[ ! -e "$work/unended.json" ]] || fail "no display: a sidecar was written"
echo "no display: nothing created, the existing target unchanged"

# --- 5. beside a sidecar that is not the program's
printf 'hello' >"$work/beside.json"
record_in_work beside.txt 10 1
[[ $rc -eq 0 ]] || fail "beside a foreign sidecar: exit status $rc: $(cat "$work/err")"
[[ $n -eq 100 ]] || fail "beside a foreign sidecar: $n lines, 100 expected"
[[ $(cat "$work/beside.json") == hello ]] || fail "the foreign sidecar changed: $(head -c 200 "$work/beside.json")"
[[ $(grep -c . "$work/err") -eq 1 ]] && grep -q "warning: The file .*beside.json" "$work/err" ||
    fail "not one warning on stderr: $(cat "$work/err")"
echo "beside a foreign sidecar: exit 0, 100 lines, $(cat "$work/err")"
echo "PASS"
