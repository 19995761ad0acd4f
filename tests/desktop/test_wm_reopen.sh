# Reopen Closed Note under the window manager named by PEMBLET_TEST_WM: a note closed with Ctrl+W
# leaves the keys to the note left, and Ctrl+Shift+T brings it back at its frame, in front of
# the other note, active and focused, and typing reaches it. The notes file keeps its frame.
source "$(dirname "$0")/lib.sh"

start_desktop
# Two notes where neither the centring nor the cascade would put them, the second of its own size.
write_notes_file '[{"id":"A","text":"stays","frame":"{{200, 400}, {240, 220}}"},{"id":"B","text":"comes back","frame":"{{700, 150}, {300, 260}}"}]'
left_at="200 $((SCREEN_H - 400 - 220)) 240 220"
back_at="700 $((SCREEN_H - 150 - 260)) 300 260"
texts='[n["text"] for n in notes]'

start_pemblet
wait_for_windows "$PEMBLET_PID" 2 >/dev/null
# note_titled TITLE: the note whose window is named TITLE.
_print_note_titled() {
  local w
  for w in $(windows_of "$PEMBLET_PID"); do
    title_is "$w" "$1" && echo "$w" && return 0
  done
  return 1
}
note_titled() { wait_until _print_note_titled "$1" >/dev/null && _print_note_titled "$1"; }
left=$(note_titled "stays") || fail "no note called \"stays\""
closing=$(note_titled "comes back") || fail "no note called \"comes back\""
expect_geometry "$left" "$left_at" "the note that stays"
expect_geometry "$closing" "$back_at" "the note to close"
# The last note restored has the focus.
expect_active "$closing" "the note to close"
expect_focus "$closing" "the note to close"

xdotool key ctrl+w
wait_for_windows "$PEMBLET_PID" 1 >/dev/null
expect_notes "$texts" "['stays']" "the notes file after Ctrl+W"
expect_active "$left" "the note left after Ctrl+W"
expect_focus "$left" "the note left after Ctrl+W"
xdotool key ctrl+End
xdotool type --delay 20 " here"
expect_notes "$texts" "['stays here']" "typing into the note left"

xdotool key ctrl+shift+t
back=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$left") || fail "Ctrl+Shift+T brought no note back"
expect_geometry "$back" "$back_at" "the note brought back"
expect_active "$back" "the note brought back"
expect_focus "$back" "the note brought back"
wait_until stacked_above "$back" "$left" ||
  fail "the note brought back is not in front: stacking $(stacking | tr '\n' ' ')(bottom to top)"
state=$(xprop -id "$back" _NET_WM_STATE 2>/dev/null || true)
[[ $state != *DEMANDS_ATTENTION* ]] || fail "the note brought back was only flagged: $state"
xdotool key ctrl+End
xdotool type --delay 20 " again"
expect_notes "$texts" "['stays here', 'comes back again']" "typing into the note brought back"
expect_notes 'notes[1]["id"]' "B" "the identifier of the note brought back"
expect_notes 'notes[1]["frame"]' "{{700, 150}, {300, 260}}" "the frame of the note brought back"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
log "ok"
