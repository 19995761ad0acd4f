# Under the window manager named by PEMBLET_TEST_WM: what a rise keeps of the notes between rises
# holds. The program learns the notes' frames, state and workspace ahead of the first rise, and
# the X server's word on each change keeps it true: a note minimised after a rise is left
# minimised by the next one, which is not refused for it; brought back, it is brought in front
# again by the rise after that. Under openbox, which changes no note's state when the focus moves,
# the count of what each rise reads is exact: nothing at the first, the minimised note's state at
# the second (mutter, KWin and icewm tell of a focused state too, which is read again).
source "$(dirname "$0")/lib.sh"

start_desktop
start_notes 3 --rise-every 5
older=${NOTES[0]}
learned() { (($(raise_attempts | awk '/ learned [0-9]+ windows ahead/ { n += $3 } END { print n + 0 }') >= 3)); }
wait_until learned || fail "the notes were not learned ahead of the first rise: $(raise_attempts | tr '\n' ';')"
terminal_over_notes
start_property_log "${NOTES[@]}" "$TERMINAL"

# read_at_rise N: how many of the notes' properties rise N asked the server for at its start.
read_at_rise() { raise_attempts | grep ' properties of ' | sed -n "$1p" | awk '{ print $3 }'; }
minimised() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
exact_reads() { [[ $DESKTOP_WM == openbox ]]; }

wait_for_rise 1
for note in "${NOTES[@]}"; do expect_seen_in_front "$note" "rise 1"; done
if exact_reads; then expect_eq "$(read_at_rise 1)" 0 "properties of the notes the first rise read"; fi

xdotool windowminimize "$older"
wait_until minimised "$older" || fail "the older note was not minimised"
back_to_terminal
wait_for_rise 2
for note in "${NOTES[@]:1}"; do expect_seen_in_front "$note" "rise 2"; done
minimised "$older" || fail "rise 2 brought the minimised note back"
# The window manager told of the minimised note's new state: that, and nothing else, is read.
if exact_reads; then expect_eq "$(read_at_rise 2)" 1 "properties of the notes the second rise read"; fi

# Brought back by the user, as a taskbar does, and covered again.
xdotool windowactivate "$older" 2>/dev/null || true
wait_until eval '! minimised "$older"' || fail "the older note did not come back"
back_to_terminal
wait_until eval '! server_above "$older" "$TERMINAL"' ||
  fail "the terminal did not cover the note brought back: the server stacks $(last_order)"
wait_for_rise 3
for note in "${NOTES[@]}"; do expect_seen_in_front "$note" "rise 3"; done
expect_every_means_worked
expect_no_flag_recorded "${NOTES[@]}"
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
