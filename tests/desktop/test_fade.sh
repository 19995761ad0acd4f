# Under a compositing manager, a rise makes the note transparent and fades it back in over about
# 1.4 s, slowly at the start: judged from the opacities the program sets, as the X server reports
# them with its times, and from the screen, which shows the note partly transparent on the way.
# Nothing is sent that nobody could see: no opacity for a note minimised or on another workspace,
# none for a note once its fade is over.
source "$(dirname "$0")/lib.sh"

DESKTOP_WORKSPACES=2
start_desktop
start_compositor
start_xterm -geometry 240x70+0+0 -bg black
wait_for_windows "$XTERM_PID" 1 >/dev/null
start_notes 3 --rise-every 4
hidden=${NOTES[0]}
away=${NOTES[1]}
note=${NOTES[2]}
xdotool windowminimize "$hidden"
minimised() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
wait_until minimised "$hidden" || fail "the first note was not minimised"
on_second_workspace() { [[ $(xdotool get_desktop_for_window "$1" 2>/dev/null) == 1 ]]; }
xdotool set_desktop_for_window "$away" 1
wait_until on_second_workspace "$away" || fail "the second note did not go to the second workspace"
read -r x y w h < <(window_geometry "$note")
PROPERTY_PIXEL="$((x + w / 2)) $((y + h / 2))" start_property_log "${NOTES[@]}"

# The first rise comes 4 s after the launch.
wait_until -t 12 eval 'grep -q " $note opacity 1.000000" "$PROPERTY_LOG"' ||
  fail "no whole fade within 12 s: $(grep -c opacity "$PROPERTY_LOG") opacities recorded"
verdict=$(fade_verdict "$note")
log "$verdict"
[[ $verdict == ok:* ]] || fail "$verdict; recorded: $(grep " $note opacity" "$PROPERTY_LOG" | head -n 40 | tr '\n' ';')"

# The note stands over the black terminal: on the way, the screen blends the two.
log "the screen at the note's centre during the fade: $(fade_pixels "$note" | uniq | tr '\n' ' ')"
fade_pixels "$note" | grep -v -x -e '#000000' -e "$NOTE_COLOUR" -e '?' | grep -q . ||
  fail "the compositor showed no partly transparent note: $(fade_pixels "$note" | uniq | tr '\n' ' ')"

# Until the next rise makes it transparent again, an opaque note is sent nothing more.
sleep 1
after_opaque=$(awk -v w="$note" '$2 == w && $3 == "opacity" {
    if (opaque && $4 == "0.000000") exit
    if (opaque) print
    if ($4 == "1.000000") opaque = 1
  }' "$PROPERTY_LOG")
[[ -z $after_opaque ]] || fail "opacity sent to an opaque note: $(tr '\n' ';' <<<"$after_opaque")"
expect_no_opacity_recorded "to a note out of view" "$hidden" "$away"
minimised "$hidden" || fail "the minimised note came back"
on_second_workspace "$away" || fail "the note on the second workspace left it"

is_running "$COMPOSITOR_PID" || fail "xcompmgr exited during the fade: $(cat "$TEST_TMP/xcompmgr.log")"
is_running "$PEMBLET_PID" || fail "pemblet exited"
