# Under a Wayland session (PEMBLET_TEST_WM: mutter-wayland or kwin-wayland), the program on its
# XWayland: two notes lie under a native Wayland window that covers the screen and that the user
# works in. The X server lists no window over the notes. Each of three rises must put both notes in
# front of the native window, the newer one frontmost, while the native window keeps the keyboard
# and gets every key typed during the fade (under mutter, whose nested session takes the Xvfb's
# keys; no key reaches KWin's virtual session, where KWin itself tells the stacking and who is
# active); no note demands attention at any moment, and the first means tried works at every rise.
source "$(dirname "$0")/lib.sh"

start_desktop
wayland_session || fail "this case is for a Wayland session, not $DESKTOP_WM"
start_notes 2 --rise-every 6
first=${NOTES[0]}
second=${NOTES[1]}
start_property_log "$first" "$second"
cover_natively

# kwin_above A B: KWin stacks window A above window B (kwin_order's names).
kwin_above() { [[ " $(kwin_order | awk '{ printf " %s ", $1 }') " == *" $2 "*" $1 "* ]]; }
# in_front NOTE: a person sees the note: its colour at its centre, or under KWin, KWin stacks it
# above the native window. buried NOTE: the native window's black there, or KWin stacks it above.
in_front() {
  if pixels_readable; then shows_at_centre "$1" "$NOTE_COLOUR"; else kwin_above "$1" native:waylandcover; fi
}
buried() {
  if pixels_readable; then shows_at_centre "$1" '#000000'; else kwin_above native:waylandcover "$1"; fi
}
# The newer note's close button lies over the older note's empty text: it shows only when the
# newer note is in front.
newer_in_front() {
  if pixels_readable; then
    local x y w h
    read -r x y w h < <(window_geometry "$second")
    [[ $(pixel_at $((x + 12)) $((y + 15))) != "$NOTE_COLOUR" ]]
  else
    kwin_above "$second" "$first"
  fi
}
both_buried() { buried "$first" && buried "$second"; }

for rise in 1 2 3; do
  # The user goes back to the native window, which covers the notes again; a rise that comes
  # meanwhile (every 6 s) brings them over it, and the user goes back once more.
  back_to_native
  tries=1
  until wait_until -t 3 both_buried; do
    ((tries++ < 5)) || fail "rise $rise: the native window does not cover the notes"
    back_to_native
  done
  rises=$(rise_count)
  wait_for_rise $((rises + 1))
  if pixels_readable; then
    # During the fade: the keys go to the native window.
    xdotool type --delay 30 "abc"
  fi
  wait_until in_front "$first" ||
    fail "rise $rise: the older note stays under the native window ($(raise_attempts | tail -n 2 | tr '\n' ';'))"
  wait_until in_front "$second" || fail "rise $rise: the newer note stays under the native window"
  newer_in_front || fail "rise $rise: the newer note is not the frontmost"
  ! native_lost_focus || fail "rise $rise: the native window lost the keyboard: $(tail -n 5 "$NATIVE_LOG" | tr '\n' ' ')"
  if pixels_readable; then
    wait_until eval '(($(native_keys) >= 3))' ||
      fail "rise $rise: the keys typed during the fade did not all reach the native window: $(tail -n 5 "$NATIVE_LOG" | tr '\n' ' ')"
  else
    [[ $(kwin_order | grep ' active$') == native:waylandcover* ]] ||
      fail "rise $rise: KWin made another window active: $(kwin_order | tr '\n' ';')"
  fi
  log "rise $rise: the notes stood in front of the native window ($(raise_attempts | tail -n 1))"
done

for note in "$first" "$second"; do
  state=$(xprop -id "$note" _NET_WM_STATE 2>/dev/null || true)
  [[ $state != *DEMANDS_ATTENTION* ]] || fail "note $note is left demanding attention: $state"
done
expect_no_flag_recorded "$first" "$second"
expect_every_means_worked
log "the rises: $(raise_attempts | tr '\n' ';')"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
