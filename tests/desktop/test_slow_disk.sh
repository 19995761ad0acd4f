# While the disk holds a write of the notes file, the note goes on answering the user, what is
# typed meanwhile follows into the file, and quitting (SIGTERM, Ctrl+Q, closing the last note)
# waits for the last write before the program ends.
source "$(dirname "$0")/lib.sh"

start_desktop
use_slow_disk

texts='[n["text"] for n in notes]'

for quit in TERM ctrl+q ctrl+w; do
  rm -rf "$PEMBLET_DATA_DIR"
  touch "$gate"
  export LD_PRELOAD=$shim SLOWSYNC_GATE=$gate
  start_pemblet
  unset LD_PRELOAD SLOWSYNC_GATE
  note=$(wait_for_windows "$PEMBLET_PID" 1)
  expect_focus "$note" "the new note ($quit)"
  expect_notes "$texts" "['']" "the new note saved ($quit)"

  rm "$gate"
  xdotool type --delay 30 "abc"
  # The title follows the text on the main thread, while the write of the first key waits.
  wait_until title_is "$note" "abc" ||
    fail "the note did not follow its text while the disk held a write ($quit): $(xprop -id "$note" _NET_WM_NAME)"
  expect_eq "$(notes_query "$texts")" "['']" "the notes file while the disk holds a write ($quit)"
  xdotool type --delay 30 "def"
  if [[ $quit == TERM ]]; then kill -TERM "$PEMBLET_PID"; else xdotool key "$quit"; fi
  sleep 1
  is_running "$PEMBLET_PID" || fail "pemblet ended ($quit) while the disk held a write"

  touch "$gate"
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status after $quit"
  want="['abcdef']"
  if [[ $quit == ctrl+w ]]; then want="[]"; fi
  expect_eq "$(notes_query "$texts")" "$want" "the notes file after $quit"
  expect_eq "$(stat -c %a "$NOTES_FILE")" 600 "the notes file's mode after $quit"
  expect_eq "$(find "$PEMBLET_DATA_DIR" -name '*notes.json.*' | wc -l)" 0 "temporary files left after $quit"
done
