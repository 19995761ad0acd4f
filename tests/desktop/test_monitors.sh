# Real monitors from mutter's headless Wayland session, the program on its XWayland: two side by
# side, the primary one (1280 by 1024) at the left. A new note is centred on the primary monitor,
# not on the whole desktop; a note saved on the second monitor comes back on its frame, and one
# across both stays where it was. Started again with the primary monitor alone, the note of the
# monitor that is gone comes back centred on it, the one across the edge is left to the window
# manager. The file keeps what restoring did not change.
source "$(dirname "$0")/lib.sh"

PRIMARY_W=1280
PRIMARY_H=1024
# frame_on_primary "X Y W H": the notes file's frame string of an X11 geometry, whose origin is
# the primary monitor's bottom left.
frame_on_primary() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "{{$x, $((PRIMARY_H - y - h))}, {$w, $h}}"
}
centred="$((PRIMARY_W / 2 - 120)) $((PRIMARY_H / 2 - 110)) 240 220"

DESKTOP_MONITORS="${PRIMARY_W}x$PRIMARY_H 1440x900" start_desktop mutter-wayland-headless
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$first" "$centred" "a new note on two monitors"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"

second_monitor="1500 100 240 220"
across="1200 300 240 220"
saved="[{\"id\":\"M1\",\"text\":\"on the second monitor\",\"frame\":\"$(frame_on_primary "$second_monitor")\"},{\"id\":\"M2\",\"text\":\"across both\",\"frame\":\"$(frame_on_primary "$across")\"}]"
write_notes_file "$saved"
start_pemblet
wins=$(wait_for_windows "$PEMBLET_PID" 2)
window_at "$second_monitor" "$wins" >/dev/null || fail "the note of the second monitor did not come back on its frame"
window_at "$across" "$wins" >/dev/null || fail "the note across both monitors did not stay where it was"
expect_file "$NOTES_FILE" "$saved" "notes file after restoring on two monitors"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
stop_desktop

DESKTOP_MONITORS="${PRIMARY_W}x$PRIMARY_H" start_desktop mutter-wayland-headless
start_pemblet
wins=$(wait_for_windows "$PEMBLET_PID" 2)
window_at "$centred" "$wins" >/dev/null ||
  fail "the note of the monitor that is gone did not come back centred on the primary one"
# The note across the gone monitor's edge is Pemblet's to keep where it was; mutter itself then
# keeps windows wholly on a monitor, and that placing is not saved as a move.
for w in $wins; do
  [[ $(window_geometry "$w") == "$centred" ]] || log "mutter shows the note across the edge at $(window_geometry "$w")"
done
expect_file "$NOTES_FILE" "$saved" "notes file after restoring on one monitor"
log "ok"
