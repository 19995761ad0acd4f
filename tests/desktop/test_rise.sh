# With --rise-every 2 the note comes up in front of another application's
# window every 2 seconds, and neither activates itself nor takes the focus.
source "$(dirname "$0")/lib.sh"

# expect_rise NOTE OTHER WHAT: waits (three intervals at most) until NOTE
# stands above OTHER, then checks that OTHER kept the activation and the
# focus, right away and while the fade runs.
expect_rise() {
  wait_until -t 6 stacked_above "$1" "$2" ||
    fail "$3: the note did not rise above the xterm; stacking $(stacking | tr '\n' ' ')(bottom to top)"
  local i
  for ((i = 0; i < 20; i++)); do
    expect_eq "$(active_window)" "$2" "$3: active window during the rise"
    expect_eq "$(focused_window)" "$2" "$3: input focus during the rise"
    sleep 0.1
  done
  stacked_above "$1" "$2" || fail "$3: the note went back below the xterm"
}

start_desktop
start_pemblet --rise-every 2
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"

start_xterm -geometry 60x20+550+300
xterm=$(wait_for_windows "$XTERM_PID" 1)
cover "$xterm" "$note" "xterm over the note"
expect_rise "$note" "$xterm" "first rise"

# It goes on: once the xterm is on top again, the next rise lifts the note.
cover "$xterm" "$note" "xterm raised again"
expect_rise "$note" "$xterm" "later rise"

expect_eq "$(windows_of "$PEMBLET_PID")" "$note" "windows of the program"
expect_geometry "$note" "600 340 240 220" "note after rising"
is_running "$PEMBLET_PID" || fail "pemblet exited"
