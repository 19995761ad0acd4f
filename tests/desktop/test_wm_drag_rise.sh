# Under the window manager named by PEMBLET_TEST_WM: a terminal covers one of two notes, and the
# user drags the other one by its band while a rise comes. The rise puts the covered note in front
# of the terminal with the first means tried, without a warning and without a note demanding
# attention at any moment; the drag goes on unbroken, and the note ends where the pointer let it
# go. First the newer note is dragged, then the older one, the terminal over the newer. (KWin
# sinks a window that it is asked to restack above the one just below it: the dragged note, in
# front already, is left alone.)
source "$(dirname "$0")/lib.sh"

start_desktop
older_at="100 100 240 220"
newer_at="900 100 240 220"
write_notes_file "[{\"id\":\"A\",\"text\":\"\",\"frame\":\"$(frame_of "$older_at")\"},{\"id\":\"B\",\"text\":\"\",\"frame\":\"$(frame_of "$newer_at")\"}]"
QT_LOGGING_RULES="pemblet.raise.debug=true" start_pemblet --restore --rise-every 4
shown=$(wait_for_windows "$PEMBLET_PID" 2)
older=$(window_at "$older_at" "$shown") || fail "the older note is not at its frame"
newer=$(window_at "$newer_at" "$shown") || fail "the newer note is not at its frame"
start_xterm -geometry 100x40+0+0 -bg black
TERMINAL=$(wait_for_windows "$XTERM_PID" 1)
start_property_log "$older" "$newer" "$TERMINAL"

# drag_across_rise NOTE: presses on the middle of NOTE's band and moves the pointer 2 pixels right
# and 2 down every 0.1 s until a rise has sent a means and its fade has gone, then lets go a moment
# later; prints where the note should be.
drag_across_rise() {
  local x y w h bx by sent steps=0 after=0
  read -r x y w h < <(window_geometry "$1")
  bx=$((x + w / 2))
  by=$((y + 12))
  sent=$(raise_attempts | grep -c ' sending ' || true)
  xdotool mousemove "$bx" "$by" mousedown 1
  # The window manager takes the drag over once the note has asked it to.
  sleep 0.3
  while ((after < 20)); do
    steps=$((steps + 1))
    xdotool mousemove $((bx + steps * 2)) $((by + steps * 2))
    (($(raise_attempts | grep -c ' sending ' || true) == sent)) || after=$((after + 1))
    ((steps < 150)) || break
    sleep 0.1
  done
  # A window manager may follow the pointer a moment late, as a person's drag allows.
  sleep 0.3
  xdotool mouseup 1
  ((after > 0)) || fail "no rise came during the drag"
  echo "$((x + steps * 2)) $((y + steps * 2)) $w $h"
}

# followed NOTE "X Y W H": the note stands where the drag ended, or one step short of it: mutter
# may end a drag at the motion before the last one.
followed() {
  local x y w h ex ey ew eh
  read -r x y w h < <(window_geometry "$1")
  read -r ex ey ew eh <<<"$2"
  ((w == ew && h == eh && x <= ex && x >= ex - 2 && y <= ey && y >= ey - 2))
}

# judge_drag WHAT DRAGGED COVERED TO: the covered note stands in front of the terminal, both in
# their order, and a person sees it; the dragged note followed the pointer to its end and is
# active.
judge_drag() {
  wait_until eval '[[ $(last_order) == "$TERMINAL $older $newer" ]]' ||
    fail "$1: the server stacks $(last_order), expected $TERMINAL $older $newer (bottom to top)"
  if pixels_readable; then
    wait_until shows_at_centre "$3" "$NOTE_COLOUR" || fail "$1: the covered note cannot be seen"
  fi
  wait_until followed "$2" "$4" ||
    fail "$1: the dragged note stands at $(window_geometry "$2"), the pointer let it go at $4"
  expect_active "$2" "$1: the dragged note"
}

# The terminal over the older note; the user picks the newer one up.
cover "$TERMINAL" "$older" "the terminal over the older note"
to=$(drag_across_rise "$newer")
judge_drag "the newer note dragged" "$newer" "$older" "$to"

# The terminal over the newer note (moved by the user) and in front; the user drags the older one.
xdotool windowmove "$TERMINAL" 800 0
_moved() { local x _; read -r x _ < <(window_geometry "$TERMINAL"); ((x >= 800)); }
wait_until _moved ||
  fail "the terminal did not move: $(window_geometry "$TERMINAL")"
cover "$TERMINAL" "$newer" "the terminal over the newer note"
to=$(drag_across_rise "$older")
judge_drag "the older note dragged" "$older" "$newer" "$to"

expect_every_means_worked
expect_no_flag_recorded "$older" "$newer"
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
