# On a Wayland session with XWayland the notes run on X11, where they can be placed and raised;
# on Wayland alone they run with one warning, also when QT_QPA_PLATFORM asks for Wayland with an X
# display there; without a reachable compositor, one clear line. On Wayland the compositor places
# every window and Qt reports each at 0, 0: the notes file keeps the frames it held, through rises
# (which fade nothing, as no opacity can be set there) and a quit.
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
x_display=$DISPLAY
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

# Wayland alone, two notes restored: their frames come back to the file as they were, rises say
# nothing, and the one warning is all there is on standard error.
frames=("{{100, 500}, {240, 220}}" "{{900, 100}, {300, 260}}")
write_notes_file "[{\"id\":\"A\",\"text\":\"one\",\"frame\":\"${frames[0]}\"},{\"id\":\"B\",\"text\":\"two\",\"frame\":\"${frames[1]}\"}]"
QT_LOGGING_RULES="pemblet.raise.debug=true" start_pemblet_apart --rise-every 1
_risen() { (($(grep -c 'raised through the window system: 2$' "$PEMBLET_ERR") >= 3)); }
wait_until _risen || fail "no three rises on Wayland: $(cat "$PEMBLET_ERR")"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status on Wayland with two notes"
expect_notes '[n["frame"] for n in notes]' "['${frames[0]}', '${frames[1]}']" "frames kept on Wayland"
said=$(grep -v '^pemblet.raise: ' "$PEMBLET_ERR" || true)
expect_eq "$(grep -c '' <<<"$said")" 1 "lines on standard error on Wayland but the rises' ($said)"
grep -q 'up to the Wayland compositor' <<<"$said" || fail "no warning on Wayland: $said"

# Wayland asked for beside an X display: the same warning.
DISPLAY=$x_display QT_QPA_PLATFORM=wayland start_pemblet_apart
wait_for_file_containing "$NOTES_FILE" '"frame"' "the notes file on Wayland asked for"
wait_until grep -q 'up to the Wayland compositor' "$PEMBLET_ERR" ||
  fail "no warning with QT_QPA_PLATFORM=wayland: $(cat "$PEMBLET_ERR")"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status on Wayland asked for"
expect_notes '[n["frame"] for n in notes]' "['${frames[0]}', '${frames[1]}']" "frames kept on Wayland asked for"

# The warning in the user's language.
LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 start_pemblet_apart
wait_until grep -q 'entscheidet der Wayland-Compositor' "$PEMBLET_ERR" ||
  fail "no German warning on Wayland: $(cat "$PEMBLET_ERR")"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status on Wayland under de_DE"

# A Wayland name that leads nowhere: one line and status 1, not an abort.
status=0
WAYLAND_DISPLAY=nothing-here timeout 20 "$PEMBLET" </dev/null >/dev/null 2>"$TEST_TMP/err" || status=$?
expect_eq "$status" 1 "exit status without a compositor"
expect_eq "$(grep -c '' "$TEST_TMP/err")" 1 "lines on standard error without a compositor"
log "ok"
