# The keyboard alone, under the window manager named by PEMBLET_TEST_WM: a note made, typed into,
# a second one made, its colour and the text size changed from the note's menu (F6 to the band,
# Shift+F10), rising paused from the band's pause button, a note closed and reopened from the
# menu, the notes brought in front of another application's window, and Pemblet quit, each judged
# by what a person sees (pixels, the focused window, the stacking) and by the notes and settings
# files. The pointer never moves: no pointer event reaches Pemblet (its log of every X event it
# gets), nor does the X server take one (its record of every input event, through xinput). The
# one step that is not a key of Pemblet's is the window manager's own switch back to a note (as
# Alt+Tab does), asked for as a pager would.
source "$(dirname "$0")/lib.sh"

YELLOW='#F7E9A0'
SETTINGS=$XDG_CONFIG_HOME/Pemblet/Pemblet.conf
texts='[n["text"] for n in notes]'
command -v xinput >/dev/null || fail "xinput is missing (scripts/install-deps installs it)"

start_desktop
# Every input event the server takes, whichever window it goes to.
_spawn "$TEST_TMP/input.log" xinput test-xi2 --root
# A Shift key until it shows there: from then on every event is.
shift_recorded() {
  xdotool key shift
  grep -q 'RawKeyPress' "$TEST_TMP/input.log"
}
wait_until shift_recorded || fail "xinput records no input: $(cat "$TEST_TMP/input.log")"

menus_closed() { _menu_count_is "$PEMBLET_PID" 0; }
# shows_note_at X Y: the screen shows a note's background there, maybe in the shadow a window
# manager draws around the note beside it.
shows_note_at() {
  local shown i d
  shown=$(pixel_at "$1" "$2") || return 1
  for i in 1 3 5; do
    d=$((16#${shown:i:2} - 16#${NOTE_COLOUR:i:2}))
    ((d <= 8 && d >= -8)) || return 1
  done
}
setting_is() { grep -qx "$1" "$SETTINGS" 2>/dev/null; }

# note_menu KEYS...: from the note's text, F6 to the band's first button and Shift+F10 for the
# note's menu, where the keys choose; then Escape back to the text (where the focus is still in
# the band). The menu opened by the keys has no entry active until the first Down; Qt's keys pass
# over the entries that cannot be chosen (Reopen Closed Note while nothing was closed).
note_menu() {
  xdotool key F6 shift+F10
  wait_for_menus "$PEMBLET_PID" 1 >/dev/null
  xdotool key --delay 100 "$@"
  wait_until menus_closed || fail "the note's menu stayed open after $*"
  xdotool key Escape
}

# A first note, typed into, and a second one. Pemblet logs every event the X server gives it.
QT_LOGGING_RULES="qt.qpa.events.debug=true" start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$first" "the first note"
expect_focus "$first" "the first note"
xdotool type --delay 20 "Shopping"
expect_notes "$texts" "['Shopping']" "typing into the first note"
xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") || fail "Ctrl+N made no note"
expect_active "$second" "the note Ctrl+N made"
expect_focus "$second" "the note Ctrl+N made"
xdotool type --delay 20 "Call Anna"
expect_notes "$texts" "['Shopping', 'Call Anna']" "typing into the second note"
read -r sx sy sw sh <<<"$(window_geometry "$second")"
# A place of the note's background below its text.
bx=$((sx + sw / 2)) by=$((sy + sh - 30))

# The colour: New Note, Close Note, Colour, into it, past Off-White to Yellow.
note_menu Down Down Down Right Down Return
expect_notes 'notes[1].get("color")' yellow "the colour chosen from the menu"
if pixels_readable; then
  wait_until eval '[[ $(pixel_at "$bx" "$by") == "$YELLOW" ]]' ||
    fail "the note shows $(pixel_at "$bx" "$by") after Yellow was chosen, expected $YELLOW"
fi

# The text size: Text Size, into it, Larger; the note keeps its frame.
text_box=("$((sx + 6))" "$((sy + 30))" "$((sw - 12))" 30)
pixels_readable && screenshot "$TEST_TMP/normal.png" "${text_box[@]}"
note_menu Down Down Down Down Right Return
wait_until setting_is 'textSize=110' || fail "Larger did not make the text larger: $(cat "$SETTINGS" 2>&1)"
larger_shows() {
  screenshot "$TEST_TMP/larger.png" "${text_box[@]}"
  (($(pixels_differ "$TEST_TMP/normal.png" "$TEST_TMP/larger.png") > 150))
}
if pixels_readable; then wait_until larger_shows || fail "the text looks the same after Larger"; fi
expect_geometry "$second" "$sx $sy $sw $sh" "the note after Larger"

# Rising paused from the band's pause button: F6 to the close button, Tab to the pause button,
# Return presses it; Escape back to the text.
xdotool key F6 Tab Return Escape
wait_until setting_is 'risingPaused=true' || fail "the pause button did not pause: $(cat "$SETTINGS" 2>&1)"
xdotool type --delay 20 "!"
expect_notes "$texts" "['Shopping', 'Call Anna!']" "typing after the pause button"

# Close Note from the menu (New Note, Close Note): the keys go to the note left.
note_menu Down Down Return
wait_for_windows "$PEMBLET_PID" 1 >/dev/null
expect_notes "$texts" "['Shopping']" "the notes file after Close Note"
expect_active "$first" "the note left after Close Note"
expect_focus "$first" "the note left after Close Note"
# Reopen Closed Note, which can be chosen now (New Note, Reopen Closed Note): the note comes back
# where it was, in its colour, with the focus.
note_menu Down Down Return
back=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") || fail "Reopen Closed Note brought no note back"
expect_geometry "$back" "$sx $sy $sw $sh" "the note reopened"
expect_active "$back" "the note reopened"
expect_focus "$back" "the note reopened"
xdotool key ctrl+End
xdotool type --delay 20 " at 3"
expect_notes "$texts" "['Shopping', 'Call Anna! at 3']" "typing into the note reopened"
expect_notes 'notes[1].get("color")' yellow "the colour of the note reopened"

# Another application's window over the notes; the window manager's switch brings the reopened
# note back in front with the focus, the first one stays under the terminal where the reopened one
# leaves it free.
start_xterm -geometry 120x45+300+120 -bg black
terminal=$(wait_for_windows "$XTERM_PID" 1)
cover "$terminal" "$first" "the terminal over the notes"
activate_window "$back" "the reopened note, switched to"
read -r fx fy fw fh <<<"$(window_geometry "$first")"
# The first note's bottom left corner, which the reopened one, cascaded right and down, leaves free.
cx=$((fx + 10)) cy=$((fy + fh - 10))
((cx < sx)) || fail "the notes do not leave the first one's corner free: first at $fx $fy, reopened at $sx $sy"
# The server's own stacking: fluxbox's _NET_CLIENT_LIST_STACKING lags behind a change of layer.
start_property_log "$first" "$back" "$terminal"
wait_until server_above "$terminal" "$first" || fail "the terminal is not over the first note: $(last_order)"
if pixels_readable; then
  ! shows_note_at "$cx" "$cy" || fail "the first note is not covered"
fi
# Bring Notes to Front: New Note, Close Note, Colour, Text Size, Bring Notes to Front.
note_menu Down Down Down Down Down Return
wait_until server_above "$first" "$terminal" ||
  fail "Bring Notes to Front left the first note under the terminal: $(last_order) (bottom to top)"
if pixels_readable; then
  wait_until shows_note_at "$cx" "$cy" ||
    fail "the first note cannot be seen after Bring Notes to Front: $(pixel_at "$cx" "$cy")"
fi
expect_active "$back" "the reopened note after Bring Notes to Front"
expect_focus "$back" "the reopened note after Bring Notes to Front"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_notes "$texts" "['Shopping', 'Call Anna! at 3']" "the notes file after Ctrl+Q"

# Not one pointer event all along: none reached Pemblet (no motion, button or wheel, in XInput's
# events or the core protocol's), and the server took no button from any device and no motion
# over the root window. The crossing events a menu's grab of the pointer brings to its window
# (one each time a menu opens), with the pointer standing still, are no pointer input.
reached=$(grep -oE 'XCB_INPUT_(MOTION|BUTTON_PRESS|BUTTON_RELEASE)|XCB_(MOTION_NOTIFY|BUTTON_PRESS|BUTTON_RELEASE)' \
  "$PEMBLET_LOG" | sort | uniq -c || true)
[[ -z $reached ]] || fail "pointer events reached Pemblet: $reached"
grep -q 'XCB_INPUT_KEY_PRESS\|XCB_KEY_PRESS' "$PEMBLET_LOG" || fail "Pemblet's log of its events holds no key"
taken=$(grep -E '^EVENT type (4|5|6|15|16|17) ' "$TEST_TMP/input.log" | sort | uniq -c || true)
[[ -z $taken ]] || fail "the X server took pointer events: $taken"
log "ok"
