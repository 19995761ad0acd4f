# A closed note comes back: Ctrl+W keeps it in closed-notes.json (mode 0600) beside notes.json,
# Ctrl+Shift+T brings it back at its frame with the focus, and after the last note was closed and
# the program ended, the next start can bring both back.
source "$(dirname "$0")/lib.sh"

CLOSED=$PEMBLET_DATA_DIR/closed-notes.json

start_desktop
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$first" "first note"
xdotool type --delay 30 "Stays open"
xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first")
expect_focus "$second" "second note"
xdotool type --delay 30 "Comes back"
xdotool windowmove "$second" 300 200
expect_geometry "$second" "300 200 240 220" "second note moved"
expect_notes '[n["text"] for n in notes]' "['Stays open', 'Comes back']" "both notes saved"

xdotool key ctrl+w
wait_for_windows "$PEMBLET_PID" 1 >/dev/null
expect_notes '[n["text"] for n in notes]' "['Stays open']" "the notes file after Ctrl+W"
file_contains "$CLOSED" '"Comes back"' || fail "the closed note is not in ${CLOSED##*/}"
expect_eq "$(stat -c %a "$CLOSED")" 600 "the mode of ${CLOSED##*/}"

xdotool key ctrl+shift+t
back=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") ||
  fail "Ctrl+Shift+T brought no note back"
expect_geometry "$back" "300 200 240 220" "the note brought back"
expect_active "$back" "the note brought back"
expect_focus "$back" "the note brought back"
xdotool key End
xdotool type --delay 30 " again"
expect_notes '[n["text"] for n in notes]' "['Stays open', 'Comes back again']" \
  "typing into the note brought back"
file_contains "$CLOSED" '"Comes back"' && fail "the note brought back is still in ${CLOSED##*/}"

# Both closed: the program ends; the next start opens a new note and can bring both back, the
# one closed last first.
xdotool key ctrl+w
expect_active "$first" "the note left"
xdotool key ctrl+w
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after closing the last note"
start_pemblet
fresh=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$fresh" "the new note of the next start"
xdotool key ctrl+shift+t
wait_for_windows "$PEMBLET_PID" 2 >/dev/null
xdotool key ctrl+shift+t
wait_for_windows "$PEMBLET_PID" 3 >/dev/null
expect_notes '[n["text"] for n in notes]' "['', 'Stays open', 'Comes back again']" \
  "the notes brought back at the next start"
log "ok"
