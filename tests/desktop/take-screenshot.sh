#!/bin/bash
# take-screenshot.sh OUT.png [SCALE]: two notes with a line of text each on the
# test desktop, saved as a picture of the whole screen. PEMBLET defaults to
# build/pemblet of this checkout.
if (($# < 1 || $# > 2)); then
  echo "usage: $0 OUT.png [SCALE]" >&2
  exit 2
fi
out=$(realpath -m "$1")
scale=${2:-1}
PEMBLET=${PEMBLET:-$(dirname "$(realpath "$0")")/../../build/pemblet}
source "$(dirname "$0")/lib.sh"

start_desktop
# A calm desktop colour behind the notes, as on a real desktop.
xsetroot -solid "#4f5b66"
QT_SCALE_FACTOR=$scale start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$first" "first note"
xdotool type --delay 30 "Buy milk"
xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first")
expect_active "$second" "second note"
xdotool type --delay 30 "Call Anna at 3"
sleep 0.5  # let the last keystrokes be drawn
# The notes and a margin around them, wherever the scale puts them.
x=$(((1440 - 240 * scale) / 2 - 40 * scale))
y=$(((900 - 220 * scale) / 2 - 30 * scale))
screenshot "$out" "$x" "$y" $((360 * scale)) $((310 * scale))
log "wrote $out"
