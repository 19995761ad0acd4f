# Under a compositing manager, a rise makes the note transparent and fades it back in over about
# 1.4 s, slowly at the start: judged from the opacities the program sets, as the X server reports
# them with its times, and from the screen, which shows the note partly transparent on the way.
source "$(dirname "$0")/lib.sh"

start_desktop
start_compositor
start_xterm -geometry 240x70+0+0 -bg black
wait_for_windows "$XTERM_PID" 1 >/dev/null
start_pemblet --rise-every 3
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"
PROPERTY_PIXEL="720 450" start_property_log "$note"

# The first rise comes 3 s after the launch.
wait_until -t 12 eval 'grep -q " $note opacity 1.000000" "$PROPERTY_LOG"' ||
  fail "no whole fade within 12 s: $(grep -c opacity "$PROPERTY_LOG") opacities recorded"
verdict=$(fade_verdict "$note")
log "$verdict"
[[ $verdict == ok:* ]] || fail "$verdict; recorded: $(grep " $note opacity" "$PROPERTY_LOG" | head -n 40 | tr '\n' ';')"

# The note stands over the black terminal: on the way, the screen blends the two.
log "the screen at the note's centre during the fade: $(fade_pixels "$note" | uniq | tr '\n' ' ')"
fade_pixels "$note" | grep -v -x -e '#000000' -e "$NOTE_COLOUR" -e '?' | grep -q . ||
  fail "the compositor showed no partly transparent note: $(fade_pixels "$note" | uniq | tr '\n' ' ')"

is_running "$COMPOSITOR_PID" || fail "xcompmgr exited during the fade: $(cat "$TEST_TMP/xcompmgr.log")"
is_running "$PEMBLET_PID" || fail "pemblet exited"
