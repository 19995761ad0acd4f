# While the disk holds every write, closing a note and bringing it back go on at once: the note
# goes, comes back at its frame with the focus, typing into it and into the other note shows at
# once, and when the disk answers both files hold what they should, nothing lost.
source "$(dirname "$0")/lib.sh"

start_desktop
use_slow_disk
CLOSED=$PEMBLET_DATA_DIR/closed-notes.json
texts='[n["text"] for n in notes]'

touch "$gate"
LD_PRELOAD=$shim SLOWSYNC_GATE=$gate start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_focus "$first" "the first note"
xdotool type --delay 30 "Stays"
xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first")
expect_focus "$second" "the second note"
xdotool type --delay 30 "Back"
xdotool windowmove "$second" 300 200
expect_geometry "$second" "300 200 240 220" "the second note moved"
expect_notes "$texts" "['Stays', 'Back']" "both notes saved"
expect_notes 'notes[1]["frame"]' "$(frame_of "300 200 240 220")" "the second note's frame saved"

# The disk stops answering; a keystroke's write waits in it.
rm "$gate"
xdotool type --delay 30 "!"
_writing() { [[ -n $(find "$PEMBLET_DATA_DIR" -name '.notes.json.pemblet-writing-*') ]]; }
wait_until _writing || fail "no write of the notes file waits for the disk"

xdotool key ctrl+w
wait_for_windows "$PEMBLET_PID" 1 >/dev/null
expect_focus "$first" "the note left"
xdotool key ctrl+End
xdotool type --delay 30 " here"
wait_until title_is "$first" "Stays here" ||
  fail "the note left did not follow its typing while the disk held a write: $(xprop -id "$first" _NET_WM_NAME)"

xdotool key ctrl+shift+t
back=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") ||
  fail "Ctrl+Shift+T brought no note back while the disk held a write"
expect_geometry "$back" "300 200 240 220" "the note brought back"
expect_focus "$back" "the note brought back"
xdotool key ctrl+End
xdotool type --delay 30 " again"
wait_until title_is "$back" "Back! again" ||
  fail "the note brought back did not follow its typing: $(xprop -id "$back" _NET_WM_NAME)"
# Nothing reached the disk meanwhile.
expect_eq "$(notes_query "$texts")" "['Stays', 'Back']" "the notes file while the disk holds a write"
[[ ! -e $CLOSED ]] || fail "${CLOSED##*/} was written while the disk held a write"

touch "$gate"
expect_notes "$texts" "['Stays here', 'Back! again']" "the notes file once the disk answers"
expect_notes 'notes[1]["frame"]' "$(frame_of "300 200 240 220")" "the frame of the note brought back"
_forgotten() { [[ -f $CLOSED ]] && ! file_contains "$CLOSED" '"Back'; }
wait_until _forgotten ||
  fail "${CLOSED##*/} does not hold the closed notes less the one brought back: $(cat "$CLOSED" 2>/dev/null)"
expect_eq "$(stat -c %a "$CLOSED")" 600 "the mode of ${CLOSED##*/}"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_notes "$texts" "['Stays here', 'Back! again']" "the notes file after quitting"
leftovers=$(find "$PEMBLET_DATA_DIR" -name '*.json.*' -o -name '.*.json.*')
[[ -z $leftovers ]] || fail "files left beside the notes: $leftovers"
log "ok"
