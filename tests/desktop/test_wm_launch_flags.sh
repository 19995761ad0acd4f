# Under the window manager named by PEMBLET_TEST_WM: a login start restores two notes while the
# user works in another window that they overlap (a terminal; on a Wayland session, a native
# window). Many window managers flag a note mapped without the focus, or whose activation they
# refuse, "demands attention", and keep the flag until the user clicks that note: the task bar
# blinks for every note. Once the start is over no note carries the flag, and none takes it again
# while the user, back in their window, goes on typing there.
source "$(dirname "$0")/lib.sh"

start_desktop
older_at="300 200 240 220"
newer_at="620 260 240 220"
write_notes_file "[{\"id\":\"A\",\"text\":\"one\",\"frame\":\"$(frame_of "$older_at")\"},{\"id\":\"B\",\"text\":\"two\",\"frame\":\"$(frame_of "$newer_at")\"}]"
if wayland_session; then
  cover_natively
else
  TYPED=$TEST_TMP/typed
  start_xterm -geometry 240x70+0+0 -e sh -c 'exec cat >"$1"' sh "$TYPED"
  TERMINAL=$(wait_for_windows "$XTERM_PID" 1)
  activate_window "$TERMINAL" "the terminal the user works in"
fi

start_pemblet_apart --restore
shown=$(wait_for_windows "$PEMBLET_PID" 2)
older=$(window_at "$older_at" "$shown") || fail "the older note is not at its frame"
newer=$(window_at "$newer_at" "$shown") || fail "the newer note is not at its frame"

flagged() {
  local note
  for note in "$older" "$newer"; do
    [[ $(xprop -id "$note" _NET_WM_STATE 2>/dev/null) != *DEMANDS_ATTENTION* ]] || return 0
  done
  return 1
}
wait_until eval '! flagged' ||
  fail "a note is left demanding attention after the start: $(xprop -id "$older" _NET_WM_STATE) / $(xprop -id "$newer" _NET_WM_STATE)"

# The user goes on working in the window they were in, a few seconds; no note is flagged again.
start_property_log "$older" "$newer"
if wayland_session; then
  back_to_native
  if pixels_readable; then xdotool type --delay 100 "after the start"; else sleep 1.5; fi
else
  activate_window "$TERMINAL" "the terminal after the start"
  xdotool type --delay 100 "after the start"
  xdotool key Return
  wait_until file_contains "$TYPED" "after the start" ||
    fail "the keys typed after the start did not reach the terminal: it got '$(cat "$TYPED")'"
fi
! flagged || fail "a note demands attention again: $(xprop -id "$older" _NET_WM_STATE) / $(xprop -id "$newer" _NET_WM_STATE)"
expect_no_flag_recorded "$older" "$newer"
[[ ! -s $PEMBLET_ERR ]] || fail "the start said something: $(cat "$PEMBLET_ERR")"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
