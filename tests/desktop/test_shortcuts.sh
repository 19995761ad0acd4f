# Ctrl+N cascades a new note from the last one and focuses it, Ctrl+W closes
# the focused note, Ctrl+Q quits with status 0.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$first" "600 340 240 220" "first note"
expect_active "$first" "first note"

xdotool key ctrl+n
both=$(wait_for_windows "$PEMBLET_PID" 2)
second=$(grep -vx "$first" <<<"$both") || fail "the first note is gone after Ctrl+N"
expect_geometry "$second" "628 368 240 220" "note made by Ctrl+N"
expect_active "$second" "note made by Ctrl+N"
expect_geometry "$first" "600 340 240 220" "first note after Ctrl+N"
expect_eq "$(stacking | grep -xE "$first|$second" | tail -n 1)" "$second" \
  "topmost note after Ctrl+N"

xdotool key ctrl+w
left=$(wait_for_windows "$PEMBLET_PID" 1)
expect_eq "$left" "$first" "note left after Ctrl+W on the second note"
is_running "$PEMBLET_PID" || fail "pemblet exited when one of two notes was closed"
expect_active "$first" "remaining note after Ctrl+W"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
