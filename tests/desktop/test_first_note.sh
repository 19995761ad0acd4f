# A launch with an empty data directory shows one note in the middle of the
# screen, and the note has the keyboard focus.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)

# 240 by 220 centred on 1440 by 900.
expect_geometry "$note" "600 340 240 220" "first note"
expect_eq "$(xprop -id "$note" _NET_FRAME_EXTENTS)" \
  "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" "first note's frame extents"
expect_active "$note" "first note"
expect_focus "$note" "first note"
# Nothing else of the program came on screen meanwhile.
expect_eq "$(windows_of "$PEMBLET_PID")" "$note" "windows of the program"
is_running "$PEMBLET_PID" || fail "pemblet exited"
