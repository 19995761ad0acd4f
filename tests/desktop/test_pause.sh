# Ctrl+P pauses the rising; the paused state is kept in the settings and
# holds across a restart; a click on the note's pause button resumes it.
source "$(dirname "$0")/lib.sh"

SETTINGS_FILE=$XDG_CONFIG_HOME/Pemblet/Pemblet.conf

# paused_setting_is VALUE: the settings file says risingPaused=VALUE.
paused_setting_is() { [[ -f $SETTINGS_FILE ]] && grep -qx "risingPaused=$1" "$SETTINGS_FILE"; }

expect_paused_setting() {
  wait_until paused_setting_is "$1" ||
    fail "$2: expected risingPaused=$1 in ${SETTINGS_FILE##*/}, it holds '$(cat "$SETTINGS_FILE" 2>/dev/null)'"
}

# expect_stays_below NOTE OTHER WHAT: for 5 s, more than two rise intervals,
# NOTE never stands above OTHER.
expect_stays_below() {
  local i
  for ((i = 0; i < 50; i++)); do
    stacked_above "$2" "$1" ||
      fail "$3: the note came above the xterm after $((i / 10)).$((i % 10)) s; stacking $(stacking | tr '\n' ' ')(bottom to top)"
    sleep 0.1
  done
}

start_desktop
start_pemblet --rise-every 2
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"
expect_focus "$note" "first note"
xdotool key ctrl+p
expect_paused_setting true "after Ctrl+P"

start_xterm -geometry 60x20+550+300
xterm=$(wait_for_windows "$XTERM_PID" 1)
cover "$xterm" "$note" "xterm over the paused note"
expect_stays_below "$note" "$xterm" "paused by Ctrl+P"

# The paused state outlives the process.
activate_window "$note" "note before Ctrl+Q"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
paused_setting_is true || fail "risingPaused is no longer true after quitting: '$(cat "$SETTINGS_FILE")'"

start_pemblet --rise-every 2
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "note after the restart"
start_xterm -geometry 60x20+550+300
xterm=$(wait_for_windows "$XTERM_PID" 1)
cover "$xterm" "$note" "new xterm over the paused note"
expect_stays_below "$note" "$xterm" "still paused after the restart"

# The pause button is the 20 by 20 button 8 points from the top right
# corner, 5 below the top edge; the note must be on top to take the click.
activate_window "$note" "note before the click"
wait_until stacked_above "$note" "$xterm" || fail "the activated note is not above the xterm"
read -r x y w _ <<<"$(window_geometry "$note")"
xdotool mousemove $((x + w - 18)) $((y + 15)) click 1
expect_paused_setting false "after a click on the pause button"
xdotool mousemove 0 0

cover "$xterm" "$note" "xterm over the resumed note"
wait_until -t 6 stacked_above "$note" "$xterm" ||
  fail "the note did not rise after the resume; stacking $(stacking | tr '\n' ' ')(bottom to top)"
expect_eq "$(active_window)" "$xterm" "active window after the rise"
expect_eq "$(focused_window)" "$xterm" "input focus after the rise"
is_running "$PEMBLET_PID" || fail "pemblet exited"
