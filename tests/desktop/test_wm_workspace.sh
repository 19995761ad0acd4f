# Under the window manager named by PEMBLET_TEST_WM: of two notes the older one is on the second
# workspace, and a terminal the user works in covers the other. A rise brings the shown note in
# front with the one means the window manager honours, without a warning or a note demanding
# attention at any moment, and leaves the other note on its workspace. A window on the other
# workspace covers nothing: with only such a window above it, a rise sends nothing (on a Wayland
# session, where a native window may cover the note unseen, it sends the one means that works).
# mutter's Wayland session tells X clients no current workspace until the first switch: the
# first one is shown.
source "$(dirname "$0")/lib.sh"

DESKTOP_WORKSPACES=2
start_desktop
# A window manager may tell its workspaces a moment after it runs.
_two_workspaces() { (($(xdotool get_num_desktops 2>/dev/null || echo 0) >= 2)); }
wait_until _two_workspaces || fail "$DESKTOP_WM has $(xdotool get_num_desktops 2>&1) workspace(s)"
start_notes 2 --rise-every 4
away=${NOTES[0]}
shown=${NOTES[1]}
# move_to_second_workspace WIN WHAT: puts WIN on the second workspace.
on_second_workspace() { [[ $(xdotool get_desktop_for_window "$1" 2>/dev/null) == 1 ]]; }
move_to_second_workspace() {
  xdotool set_desktop_for_window "$1" 1
  wait_until on_second_workspace "$1" ||
    fail "$2 did not go to the second workspace: $(xprop -id "$1" _NET_WM_DESKTOP WM_STATE)"
}
move_to_second_workspace "$away" "the older note"
shown_workspace=$(xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -o '= [0-9]*' || true)
case $shown_workspace in
  '= 0') ;;
  '') log "the root tells no current workspace" ;;
  *) fail "the workspace shown is not the first: $shown_workspace" ;;
esac
terminal_over_notes
start_property_log "${NOTES[@]}" "$TERMINAL"

wait_for_rise 1
expect_seen_in_front "$shown" "the first rise"
on_second_workspace "$away" || fail "the other note left its workspace: $(xprop -id "$away" _NET_WM_DESKTOP WM_STATE)"
expect_eq "$(active_window)" "$TERMINAL" "active window after the rise"

# Another application's window goes above the notes, then to the second workspace.
start_xterm -geometry 240x70+0+0 -bg red
other=$(wait_for_windows "$XTERM_PID" 1 | grep -vx "$TERMINAL")
wait_until stacked_above "$other" "$shown" || fail "the new terminal is not above the note"
move_to_second_workspace "$other" "the new terminal"
stacked_above "$other" "$shown" || log "the window manager moved the new terminal below the note"
# A rise may have begun before the move: the one after it is judged.
wait_for_rise $(($(rise_count) + 2))
if wayland_session; then
  raise_attempts | tail -n 1 | grep -q ' worked within ' ||
    fail "the rise on a Wayland session did not send the means that works: $(raise_attempts | tr '\n' ';')"
else
  raise_attempts | tail -n 1 | grep -q 'nothing covers the notes' ||
    fail "a window on the other workspace was taken to cover the note: $(raise_attempts | tr '\n' ';')"
fi
on_second_workspace "$away" || fail "the other note left its workspace: $(xprop -id "$away" _NET_WM_DESKTOP WM_STATE)"
on_second_workspace "$other" || fail "the other terminal left its workspace"
expect_every_means_worked
expect_no_flag_recorded "${NOTES[@]}"
# Nobody sees that note: a rise sends it no opacity either.
expect_no_opacity_recorded "to a note out of view" "$away"
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
