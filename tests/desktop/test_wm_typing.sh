# Under the window manager named by PEMBLET_TEST_WM: nothing covers two notes, and the user types
# into one of them across a rise. The rise sends nothing that could reorder them: no note sinks
# under the terminal beside them at any moment, the note keeps the focus and gets every key.
# Then the user types into the older note, which comes over the newer one: with nothing else over
# them, the rise leaves that order alone too (a window manager may sink a note restacked above
# the active window), and the older note keeps the focus and the keys. On a Wayland session,
# where a native window might cover the notes unseen, every rise sends its means: the notes rise
# in their order, and the note typed into keeps the focus and the keys all the same.
source "$(dirname "$0")/lib.sh"

start_desktop
start_xterm -geometry 40x10+0+0 -bg black
xterm=$(wait_for_windows "$XTERM_PID" 1)
start_notes 2 --rise-every 4
older=${NOTES[0]}
newer=${NOTES[1]}
start_property_log "${NOTES[@]}" "$xterm"
log "the terminal is $xterm, the notes ${NOTES[*]}"

# type_across_rise NOTE X Y: clicks into NOTE's text at X, Y of it and types one key at a time,
# the note the active window all along, until a rise has come and its fade has gone; what was
# typed is in TYPED_TEXT.
type_across_rise() {
  local note=$1 x y w h rises after=0 letters=abcdefghijklmnopqrstuvwxyz i=0 letter
  read -r x y w h < <(window_geometry "$note")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
  expect_active "$note" "the note typed into"
  rises=$(rise_count)
  TYPED_TEXT=
  while ((after < 12)); do
    letter=${letters:i++ % 26:1}
    xdotool type --delay 0 "$letter"
    TYPED_TEXT+=$letter
    expect_eq "$(active_window)" "$note" "active window while typing"
    (($(rise_count) == rises)) || after=$((after + 1))
    ((i < 400)) || fail "no rise came while typing"
    sleep 0.15
  done
}

# expect_rise_left_alone: the last rise sent nothing, as nothing covered the notes; on a Wayland
# session, it sent the means, which worked.
expect_rise_left_alone() {
  if wayland_session; then
    raise_attempts | tail -n 1 | grep -q ' worked within ' ||
      fail "the rise on a Wayland session did not send a means that worked: $(raise_attempts | tr '\n' ';')"
  else
    raise_attempts | tail -n 1 | grep -q 'nothing covers the notes' ||
      fail "the rise sent a means although nothing covered the notes: $(raise_attempts | tr '\n' ';')"
  fi
}

type_across_rise "$newer" 30 190
expect_notes 'notes[1]["text"]' "$TYPED_TEXT" "the newer note's text"
expect_rise_left_alone

# The older note's left edge, which the newer one leaves free.
type_across_rise "$older" 14 120
expect_notes 'notes[0]["text"]' "$TYPED_TEXT" "the older note's text"
expect_rise_left_alone
if wayland_session; then
  expect_eq "$(last_order)" "$xterm $older $newer" "the server's order after the rise (bottom to top)"
else
  expect_eq "$(last_order)" "$xterm $newer $older" "the server's order after the rise (bottom to top)"
fi
expect_eq "$(active_window)" "$older" "active window after the rise"
expect_focus "$older" "the older note after the rise"

expect_order_held "no note may sink under the terminal" "$xterm" -- "${NOTES[@]}"
expect_every_means_worked
expect_no_flag_recorded "${NOTES[@]}"
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
