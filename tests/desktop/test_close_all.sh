# Closing the last note, by Ctrl+W or by the close button, leaves an empty
# list in the notes file and ends the program by itself with status 0.
source "$(dirname "$0")/lib.sh"

start_desktop

# two_notes: starts the program and makes a second note; sets FIRST, SECOND.
two_notes() {
  start_pemblet
  FIRST=$(wait_for_windows "$PEMBLET_PID" 1)
  expect_geometry "$FIRST" "600 340 240 220" "first note"
  expect_focus "$FIRST" "first note"
  xdotool key ctrl+n
  local both
  both=$(wait_for_windows "$PEMBLET_PID" 2)
  SECOND=$(grep -vx "$FIRST" <<<"$both") || fail "the first note is gone after Ctrl+N"
  expect_geometry "$SECOND" "628 368 240 220" "second note"
  expect_focus "$SECOND" "second note"
  expect_notes 'len(notes)' 2 "notes in the file with two notes open"
  FIRST_ID=$(notes_query 'notes[0]["id"]')
}

# ends_with_empty_list HOW: the program exits 0 by itself, leaving [].
ends_with_empty_list() {
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status after closing the last note by $1"
  expect_file "$NOTES_FILE" "[]" "notes file after closing every note by $1"
}

two_notes
xdotool key ctrl+w
left=$(wait_for_windows "$PEMBLET_PID" 1)
expect_eq "$left" "$FIRST" "note left after Ctrl+W"
expect_notes '[n["id"] for n in notes]' "['$FIRST_ID']" "notes in the file after one Ctrl+W"
expect_focus "$FIRST" "note left after Ctrl+W"
xdotool key ctrl+w
ends_with_empty_list "Ctrl+W"

# Nothing came back, so a normal launch opens one new note again.
two_notes
xdotool mousemove --window "$SECOND" 16 15 click 1
left=$(wait_for_windows "$PEMBLET_PID" 1)
expect_eq "$left" "$FIRST" "note left after clicking the second note's close button"
expect_notes '[n["id"] for n in notes]' "['$FIRST_ID']" \
  "notes in the file after one click on a close button"
xdotool mousemove --window "$FIRST" 16 15 click 1
ends_with_empty_list "the close button"
