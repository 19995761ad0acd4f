# Under the window manager named by PEMBLET_TEST_WM: three notes lie under a terminal, and over
# them all a window the user works in, first one full screen, then one kept above the others. A
# rise brings the notes in front of the terminal, the newest frontmost, and leaves every note
# under that window at every moment, without a note demanding attention. Where the only means the
# window manager honours would take the notes over that window (fluxbox), nothing is sent.
source "$(dirname "$0")/lib.sh"

start_desktop
start_notes 3 --rise-every 5
terminal_over_notes
# A terminal that asks to be full screen itself, as a player or a presentation does.
start_xterm -geometry 120x40+400+150 -bg blue -fullscreen
top=$(wait_for_windows "$XTERM_PID" 1 | grep -vx "$TERMINAL")
expect_active "$top" "the window over everything"
wait_until _wm_state_is "$top" add FULLSCREEN ||
  fail "the window did not go full screen: $(xprop -id "$top" _NET_WM_STATE)"
start_property_log "${NOTES[@]}" "$TERMINAL" "$top"

# judge_rise WHAT: after a rise, the notes stand under the top window at every moment, the top
# window is still active, and a person sees only the top window over the notes. The rise brought
# the notes in front of the terminal, in order, unless no means the window manager honours keeps
# them under the top window (fluxbox's): then it sent nothing.
judge_rise() {
  local note
  if raise_attempts | tail -n 1 | grep -q 'no means keeps the notes under'; then
    log "$1: no means for this window manager keeps the notes under it; none was sent"
    [[ $(last_order) == *" $top" ]] || fail "$1: the server stacks $(last_order), expected $top on top"
  else
    wait_until eval '[[ $(last_order) == "$TERMINAL ${NOTES[*]} $top" ]]' ||
      fail "$1: the server stacks $(last_order), expected $TERMINAL ${NOTES[*]} $top (bottom to top)"
  fi
  expect_eq "$(active_window)" "$top" "$1: active window"
  if pixels_readable; then
    for note in "${NOTES[@]}"; do
      shows_at_centre "$note" '#0000FF' || fail "$1: note $note shows over the top window"
    done
  fi
  expect_order_held "$1" "${NOTES[@]}" -- "$top"
  expect_no_flag_recorded "${NOTES[@]}"
}

wait_for_rise 1
sleep 1 # anything a late means might still do
judge_rise "under a full screen window"

# The full screen window goes; another, kept above the others, takes its place over the notes
# (leaving free the corner where the user clicks into the terminal), and the terminal goes over
# the notes again beneath it.
_stop "$XTERM_PID"
start_xterm -geometry 120x40+400+150 -bg blue
top=$(wait_for_windows "$XTERM_PID" 1 | grep -vx "$TERMINAL")
set_wm_state "$top" add ABOVE
back_to_terminal
activate_window "$top" "the window kept above"
start_property_log "${NOTES[@]}" "$TERMINAL" "$top"
wait_for_rise $(($(rise_count) + 2))
sleep 1
judge_rise "under a window kept above"

log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
