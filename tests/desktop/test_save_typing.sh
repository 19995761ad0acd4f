# Typing into the first note reaches the notes file at once: the note's text
# with its slash escaped, an upper-case UUID and the note's frame.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"
expect_focus "$note" "first note"

xdotool type --delay 30 "milk/eggs"
wait_for_file_containing "$NOTES_FILE" 'milk\/eggs' "notes file after typing"

id=$(notes_query 'notes[0]["id"]')
[[ $id =~ ^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$ ]] ||
  fail "the note's id '$id' is not an upper-case UUID"
expect_eq "${#id}" 36 "length of the note's id"
expect_file "$NOTES_FILE" \
  "[{\"id\":\"$id\",\"text\":\"milk\\/eggs\",\"frame\":\"{{600, 340}, {240, 220}}\"}]" \
  "notes file after typing"
expect_eq "$(notes_query 'notes[0]["text"]')" "milk/eggs" "the note's text read back"

is_running "$PEMBLET_PID" || fail "pemblet exited while typing"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
