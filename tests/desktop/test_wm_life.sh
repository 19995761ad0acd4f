# A note's life under the window manager named by PEMBLET_TEST_WM: the first note centred and
# focused, Ctrl+N cascading a focused note, moving by the band and resizing from a corner, a
# second start from a terminal the user works in opening a focused note, closing, quitting. The
# notes file holds each note where the window manager shows it. A note saved larger than the
# screen comes back with its band on the screen.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
read -r cx cy _ <<<"$(centred_frame)"
expect_geometry "$first" "$cx $cy 240 220" "first note"
expect_active "$first" "first note"
expect_focus "$first" "first note"
xdotool type --delay 20 "first"
expect_notes '[n["text"] for n in notes]' "['first']" "the first note's text"
# Task bars and switchers name the note after its text, and group it under Pemblet.
wait_until title_is "$first" "first" ||
  fail "the first note is called $(xprop -id "$first" _NET_WM_NAME), expected \"first\""
expect_eq "$(xprop -id "$first" WM_CLASS)" 'WM_CLASS(STRING) = "pemblet", "Pemblet"' "the note's class"

xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") || fail "no note after Ctrl+N"
expect_geometry "$second" "$((cx + 28)) $((cy + 28)) 240 220" "note made by Ctrl+N"
expect_active "$second" "note made by Ctrl+N"
expect_focus "$second" "note made by Ctrl+N"
title_is "$second" "Empty Note" || fail "the new note is called $(xprop -id "$second" _NET_WM_NAME)"
xdotool type --delay 20 "second"
expect_notes '[n["text"] for n in notes]' "['first', 'second']" "the notes' texts"

# on_file WIN INDEX: the notes file records the note where the screen shows it.
on_file() { notes_query_is "notes[$2][\"frame\"]" "$(frame_of "$(window_geometry "$1")")"; }
expect_on_file() {
  wait_until on_file "$1" "$2" ||
    fail "$3: on screen $(window_geometry "$1"), in the file $(notes_query "notes[$2]['frame']")"
}
expect_on_file "$first" 0 "first note"
expect_on_file "$second" 1 "second note"

# drag X1 Y1 X2 Y2: presses the first button at one point of the screen and lets go at another.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.3
  xdotool mousemove "$(($1 + ($3 - $1) / 2))" "$(($2 + ($4 - $2) / 2))"
  sleep 0.2
  xdotool mousemove "$3" "$4"
  sleep 0.3
  xdotool mouseup 1
}
# The band, between the two buttons: the note follows the pointer. Then the bottom right corner:
# both edges follow. The window manager moves the note, following the pointer it sees: under
# mutter's nested Wayland session, the Xvfb's.
moved="$((cx + 128)) $((cy + 108))"
drag $((cx + 100)) $((cy + 42)) $((cx + 200)) $((cy + 122))
expect_geometry "$second" "$moved 240 220" "note dragged by its band"
expect_on_file "$second" 1 "note dragged by its band"
read -r x y _ <<<"$moved"
drag $((x + 239)) $((y + 219)) $((x + 299)) $((y + 299))
resized="$moved 300 300"
expect_geometry "$second" "$resized" "note resized from its corner"
expect_on_file "$second" 1 "note resized from its corner"
expect_active "$second" "note after moving and resizing"

# The user works in a terminal, and starts Pemblet again from there.
start_xterm -geometry 80x24+20+20
xterm=$(wait_for_windows "$XTERM_PID" 1)
xdotool mousemove 100 100 click 1
cover "$xterm" "$second" "terminal in front"
xdotool type --delay 20 "ls"
timeout 20 "$PEMBLET" </dev/null >"$TEST_TMP/second-start.log" 2>&1 ||
  fail "the second start failed: $(cat "$TEST_TMP/second-start.log")"
third=$(wait_for_windows "$PEMBLET_PID" 3 | grep -vxE "$first|$second") ||
  fail "no note after the second start"
expect_active "$third" "note made by the second start"
expect_focus "$third" "note made by the second start"
state=$(xprop -id "$third" _NET_WM_STATE 2>/dev/null || true)
[[ $state != *DEMANDS_ATTENTION* ]] || fail "the new note was only flagged: $state"
xdotool type --delay 20 "third"
expect_notes '[n["text"] for n in notes]' "['first', 'second', 'third']" "the notes' texts"
expect_on_file "$third" 2 "note made by the second start"

# Its close button, 16 points in from the left and 15 down.
read -r x y _ < <(window_geometry "$third")
xdotool mousemove $((x + 16)) $((y + 15)) click 1
wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "the close button did not close the note"
expect_notes '[n["text"] for n in notes]' "['first', 'second']" "notes after closing one"

activate_window "$first" "first note again"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_notes '[n["text"] for n in notes]' "['first', 'second']" "notes after quitting"
expect_notes 'notes[1]["frame"]' "$(frame_of "$resized")" "the moved note after quitting"

# band_on_screen WIN: the top band of WIN lies on the screen, top to bottom, where it may be
# grabbed to move the note.
band_on_screen() {
  local x y w
  read -r x y w _ <<<"$(window_geometry "$1")"
  ((y >= 0 && y + 28 <= SCREEN_H && x < SCREEN_W && x + w > 0))
}
write_notes_file '[{"id":"A6B7C8D9-EAFB-4C63-9E7F-8091A2B3C4D5","text":"large","frame":"{{100, 500}, {2800, 1700}}"}]'
start_pemblet
large=$(wait_for_windows "$PEMBLET_PID" 1)
wait_until band_on_screen "$large" ||
  fail "the note saved larger than the screen has its band off it: $(window_geometry "$large")"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
log "ok"
