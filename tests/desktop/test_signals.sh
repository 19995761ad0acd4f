# SIGTERM, SIGINT and SIGHUP end the program with status 0 through the normal
# quit, and like Ctrl+Q they keep every note in the notes file.
source "$(dirname "$0")/lib.sh"

start_desktop

# notes_with TAIL: three notes with text, the last text ending in TAIL.
notes_with() {
  printf '%s' '[{"id":"A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F","text":"call the bank","frame":"{{100, 500}, {240, 220}}"},'
  printf '%s' '{"id":"B1C2D3E4-F5A6-4718-992A-3B4C5D6E7F80","text":"water\nthe plants","frame":"{{500, 400}, {240, 220}}"},'
  printf '%s' '{"id":"C2D3E4F5-A6B7-4829-AA3B-4C5D6E7F8091","text":"book \"Dune\"'"$1"'","frame":"{{900, 300}, {240, 220}}"}]'
}
records='[(n["id"], n["text"], n["frame"]) for n in notes]'

# records_with TAIL: the records of notes_with TAIL, as notes_query prints them.
records_with() {
  notes_with "$1" >"$TEST_TMP/expected.json"
  NOTES_FILE=$TEST_TMP/expected.json notes_query "$records" || fail "the expected notes do not decode"
}

# start_three: starts the program on the prepared notes and waits until the
# last one has the focus.
start_three() {
  write_notes_file "$(notes_with "")"
  start_pemblet
  local wins last
  wins=$(wait_for_windows "$PEMBLET_PID" 3)
  last=$(window_at "900 380 240 220" "$wins") || fail "the last note is not at 900,380"
  expect_focus "$last" "last restored note"
}

for signal in TERM INT HUP; do
  start_three
  char=$(tr '[:upper:]' '[:lower:]' <<<"${signal:0:1}")
  xdotool key ctrl+End
  xdotool type "$char"
  want=$(records_with "$char")
  expect_notes "$records" "$want" "notes file after typing '$char' before SIG$signal"
  kill -s "$signal" "$PEMBLET_PID"
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status after SIG$signal"
  expect_eq "$(notes_query "$records")" "$want" "notes file after SIG$signal"
done

start_three
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(notes_query "$records")" "$(records_with "")" "notes file after Ctrl+Q"
