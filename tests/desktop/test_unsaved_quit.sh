# Quitting while the notes cannot be saved: the notes go from the screen, the save is tried once
# more, and then a question asks whether to try again, to keep Pemblet open or to quit losing
# what the notes file lacks. A termination signal asks nobody: it says so on standard error and
# ends. Kept open, the save is tried again by itself once the directory is back.
source "$(dirname "$0")/lib.sh"

start_desktop

texts='[n["text"] for n in notes]'
break_directory() { rm -rf "$PEMBLET_DATA_DIR" && : >"$PEMBLET_DATA_DIR"; }
mend_directory() { rm -f "$PEMBLET_DATA_DIR" && mkdir -m 0700 "$PEMBLET_DATA_DIR"; }

# asked WHAT: waits until the program shows nothing but its question, and prints its window.
asked() {
  local box
  box=$(wait_for_windows "$PEMBLET_PID" 1)
  wait_until title_is "$box" Pemblet || fail "$1: the window shown is not the question: $(xprop -id "$box" _NET_WM_NAME)"
  expect_active "$box" "$1: the question"
  echo "$box"
}

start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_focus "$note" "the new note"
expect_notes "$texts" "['']" "the new note saved"

break_directory
xdotool type --delay 30 "LOST"
wait_until title_is "$note" LOST || fail "the note did not take the typing"
xdotool key ctrl+q
asked "Ctrl+Q while saving fails" >/dev/null
is_running "$PEMBLET_PID" || fail "Ctrl+Q ended the program while saving failed"
# Escape keeps Pemblet open: the note comes back as it was.
xdotool key Escape
note=$(wait_for_windows "$PEMBLET_PID" 1)
wait_until title_is "$note" LOST || fail "the note kept open is not the one typed into"
# Saved by itself, without a keystroke, once the directory is back.
mend_directory
expect_notes "$texts" "['LOST']" "the note kept open, once the directory is back"

break_directory
activate_window "$note" "the note kept open"
xdotool key ctrl+End
xdotool type --delay 30 " MORE"
wait_until title_is "$note" "LOST MORE" || fail "the note did not take the typing"
xdotool key ctrl+q
asked "Ctrl+Q again while saving fails" >/dev/null
mend_directory
xdotool key alt+t
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after trying again with the directory back"
expect_eq "$(notes_query "$texts")" "['LOST MORE']" "the notes file after trying again"

# Quitting losing the changes, and a signal, which asks nobody.
for how in quit TERM; do
  start_pemblet_apart
  note=$(wait_for_windows "$PEMBLET_PID" 1)
  expect_focus "$note" "the restored note ($how)"
  break_directory
  xdotool key ctrl+End
  xdotool type --delay 30 "!"
  wait_until title_is "$note" "LOST MORE!" || fail "the note did not take the typing ($how)"
  if [[ $how == quit ]]; then
    xdotool key ctrl+q
    asked "Ctrl+Q before quitting without saving" >/dev/null
    xdotool key alt+q
    want=0
  else
    kill -TERM "$PEMBLET_PID"
    want=1
  fi
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" "$want" "exit status after $how while saving failed"
  grep -F "$NOTES_FILE" "$PEMBLET_ERR" | grep -qF "changed in the notes since" ||
    fail "$how while saving failed did not say what is lost: $(cat "$PEMBLET_ERR")"
  mend_directory
  write_notes_file '[{"id":"A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F","text":"LOST MORE","frame":"{{600, 340}, {240, 220}}"}]'
done
