# The note moves when its top band is dragged and resizes from its edges and corners, through the
# window manager as any window does, never below 140 by 100; each finished move and resize is
# saved with the new frame.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"

# drag X1 Y1 X2 Y2: presses the first button at one point of the screen and lets go at another.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove "$(($1 + ($3 - $1) / 2))" "$(($2 + ($4 - $2) / 2))"
  sleep 0.1
  xdotool mousemove "$3" "$4"
  sleep 0.2
  xdotool mouseup 1
}

# The band, between the two buttons: the note follows the pointer.
drag 700 352 800 452
expect_geometry "$note" "700 440 240 220" "note dragged by its band"
wait_for_file_containing "$NOTES_FILE" "$(frame_of "700 440 240 220")" "notes file after the drag"

# The bottom right corner: both edges follow.
drag 939 659 999 739
expect_geometry "$note" "700 440 300 300" "note resized from its corner"
wait_for_file_containing "$NOTES_FILE" "$(frame_of "700 440 300 300")" "notes file after the resize"
expect_notes 'len(notes)' 1 "notes after moving and resizing"

# The left edge, far to the right: the note stops at its minimum width.
drag 700 600 1300 600
wait_until geometry_is "$note" "860 440 140 300" ||
  fail "note shrunk from its left edge: $(window_geometry "$note"), expected 860 440 140 300"
# The top edge, far down: the note stops at its minimum height.
drag 930 440 930 890
wait_until geometry_is "$note" "860 640 140 100" ||
  fail "note shrunk from its top edge: $(window_geometry "$note"), expected 860 640 140 100"
wait_for_file_containing "$NOTES_FILE" "$(frame_of "860 640 140 100")" "notes file at the minimum size"

is_running "$PEMBLET_PID" || fail "pemblet exited while being dragged"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
log "ok"
