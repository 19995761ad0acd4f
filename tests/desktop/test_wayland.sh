# On a Wayland session with XWayland the notes run on X11, where they can be placed and raised;
# on Wayland alone they run with one warning; without a reachable compositor, one clear line.
source "$(dirname "$0")/lib.sh"

# A Wayland socket name is set but DISPLAY leads to the X server: the note appears on X11.
start_desktop
export WAYLAND_DISPLAY=wayland-test
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "note shown through X11 beside a Wayland socket"
[[ ! -s $PEMBLET_ERR ]] || fail "warnings on X11: $(cat "$PEMBLET_ERR")"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status"

# Wayland alone: a headless compositor, no X display.
unset DISPLAY
_spawn "$TEST_TMP/weston.log" weston --backend=headless-backend.so --socket=wayland-test \
  --width=1440 --height=900 --idle-time=0
_socket_up() { [[ -S $XDG_RUNTIME_DIR/wayland-test ]]; }
wait_until _socket_up || fail "weston did not start: $(cat "$TEST_TMP/weston.log")"
rm -rf "$PEMBLET_DATA_DIR"
start_pemblet_apart
wait_for_file_containing "$NOTES_FILE" '"frame"' || fail "no note saved on Wayland: $(cat "$PEMBLET_ERR")"
is_running "$PEMBLET_PID" || fail "the program ended on Wayland: $(cat "$PEMBLET_ERR")"
grep -q 'up to the Wayland compositor' "$PEMBLET_ERR" || fail "no warning on Wayland: $(cat "$PEMBLET_ERR")"
expect_eq "$(grep -c '' "$PEMBLET_ERR")" 1 "lines on standard error on Wayland"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status on Wayland"

# A Wayland name that leads nowhere: one line and status 1, not an abort.
status=0
WAYLAND_DISPLAY=nothing-here timeout 20 "$PEMBLET" </dev/null >/dev/null 2>"$TEST_TMP/err" || status=$?
expect_eq "$status" 1 "exit status without a compositor"
expect_eq "$(grep -c '' "$TEST_TMP/err")" 1 "lines on standard error without a compositor"
log "ok"
