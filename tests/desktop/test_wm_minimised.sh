# Under the window manager named by PEMBLET_TEST_WM: of two notes the older one is minimised, and
# a terminal the user works in covers the other. Each rise brings the shown note in front with the
# one means the window manager honours, without a warning, without a note demanding attention at
# any moment, and leaves the minimised note minimised.
source "$(dirname "$0")/lib.sh"

start_desktop
start_notes 2 --rise-every 4
hidden=${NOTES[0]}
shown=${NOTES[1]}
xdotool windowminimize "$hidden"
minimised() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
wait_until minimised "$hidden" || fail "the older note was not minimised: $(xprop -id "$hidden" WM_STATE _NET_WM_STATE)"
terminal_over_notes
start_property_log "${NOTES[@]}" "$TERMINAL"

for rise in 1 2; do
  wait_for_rise "$rise"
  expect_seen_in_front "$shown" "rise $rise"
  minimised "$hidden" || fail "rise $rise: the minimised note came back: $(xprop -id "$hidden" WM_STATE _NET_WM_STATE)"
  expect_eq "$(active_window)" "$TERMINAL" "rise $rise: active window"
  # The user goes back to the terminal, which covers the note again before the next rise.
  ((rise == 2)) || back_to_terminal
done
sleep 1 # anything a late means might still do
minimised "$hidden" || fail "the minimised note came back: $(xprop -id "$hidden" WM_STATE _NET_WM_STATE)"
expect_every_means_worked
expect_no_flag_recorded "${NOTES[@]}"
# Nobody sees that note: a rise sends it no opacity either.
expect_no_opacity_recorded "to a note out of view" "$hidden"
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
