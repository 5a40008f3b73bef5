#!/usr/bin/env bash
# The real program under Xvfb, driven with xdotool as a user would: apply the
# settings, confirm a full path in the save dialog with Enter, start with a
# right click on the grid, move over known points, place markers, stop with a
# right click; then every line must be well formed, the lines at each point
# must be that point's mapping, and their number must match the time recorded.
# Finally SIGTERM during a recording must leave every line in the file.
#   record_test.sh path/to/quillPath1_v1
set -euo pipefail
app=$1
source "$(dirname "$0")/e2e_lib.sh"
e2e_start
shots=${QP_E2E_SHOTS:-$work}

start_app "$app"

# The grid's origin: the black axes cross at client (933, 261).
[[ $(pixel $(scr 933 261)) == "0,0,0" ]] || fail "grid origin not at client (933, 261)"

target="$work/trajectory.txt"
choose_target "$target"

# Markers: red, then green, on the grid.
xdotool mousemove $(scr 448 381) click 1   # "R" (1007)
xdotool mousemove $(scr 800 100) click 1
xdotool mousemove $(scr 501 381) click 1   # "G" (1008)
xdotool mousemove $(scr 1060 120) click 1

# Points to rest on (client pixels) and how long (s).
points=("933 261" "1058 136" "808 386" "1100 300")
t0_before=$(now_ms)
xdotool mousemove $(scr 933 261) click 3
t0_after=$(now_ms)
for p in "${points[@]}"; do
    xdotool mousemove $(scr $p)
    sleep 0.8
done
# A path across the grid for the trail.
for i in $(seq 0 20); do
    xdotool mousemove $(scr $((750 + i * 20)) $((100 + i * 15)))
    sleep 0.02
done
sleep 0.3
import -window root "$shots/recording.png"
t1_before=$(now_ms)
xdotool click 3
t1_after=$(now_ms)
sleep 0.3

[[ -s "$target" ]] || fail "no lines written"
lines=$(wc -l <"$target")
bad=$(grep -cvP '^-?\d+\.\d{6}\t-?\d+\.\d{6}\r$' "$target" || true)
[[ $bad -eq 0 ]] || fail "$bad malformed lines"
for p in "${points[@]}"; do
    read -r x y <<<"$p"
    want=$(LC_ALL=C awk -v x="$x" -v y="$y" 'BEGIN { printf "%.6f\t%.6f", (x - 933) / 250.0, (y - 261) / -250.0 }')
    want=${want/#-0.000000/0.000000}  # X at the origin is +0
    n=$(grep -c "^${want}"$'\r'"\$" "$target" || true)
    [[ $n -ge 10 ]] || fail "only $n lines for point ($x, $y): $want"
done
lo=$(((t1_before - t0_after) / 50 - 1))
hi=$(((t1_after - t0_before) / 50 + 1))
[[ $lines -ge $lo && $lines -le $hi ]] || fail "$lines lines for $lo..$hi ticks"
echo "recorded $lines lines ($lo..$hi expected)"

# SIGTERM during a recording keeps every line.
target2="$work/terminated.txt"
choose_target "$target2"
xdotool mousemove $(scr 1058 136) click 3
sleep 1.5
kill -TERM "$APP_PID"
until_app_ends 5 || fail "the program did not end on SIGTERM"
n2=$(wc -l <"$target2")
[[ $n2 -ge 25 ]] || fail "only $n2 lines after SIGTERM"
bad=$(grep -cvP '^0\.500000\t0\.500000\r$' "$target2" || true)
[[ $bad -eq 0 ]] || fail "$bad unexpected lines after SIGTERM: $(grep -vP '^0\.500000\t0\.500000\r$' "$target2" | head -3 | tr '\r\t' ' ,')"
echo "SIGTERM kept $n2 lines"
echo "PASS"
