# Under the window manager named by PEMBLET_TEST_WM: two notes lie buried under a terminal that
# covers the screen, and the user works in it. A rise must put both notes in front of it, the
# newer one frontmost, while the terminal stays the active window, keeps the keyboard focus and
# gets every key typed during the fade; no note demands attention at any moment. The first rise
# needs one request: the first means tried is the one the window manager honours. The fade is
# judged from the opacities the program sets, as the X server reports them; under a compositing
# window manager the screen shows a partly transparent note on the way, and without a compositor
# no opacity is sent at all.
source "$(dirname "$0")/lib.sh"

start_desktop
start_notes 2 --rise-every 6
first=${NOTES[0]}
second=${NOTES[1]}
terminal_over_notes
xterm=$TERMINAL
typed=$TYPED
xdotool type --delay 20 "before "

# in_front WIN: a person sees the note there: its colour at its centre, or, where pixels cannot
# be read, its place above the terminal in the stacking.
in_front() {
  if pixels_readable; then
    shows_at_centre "$1" "$NOTE_COLOUR"
  else
    stacked_above "$1" "$xterm"
  fi
}
buried() {
  if pixels_readable; then
    shows_at_centre "$1" '#000000'
  else
    stacked_above "$xterm" "$1"
  fi
}
# A rise may come meanwhile on a busy machine (the first comes 6 s after the launch): the terminal
# is then brought over the notes again.
_buried_under_terminal() { _covers "$xterm" "$second" && buried "$first" && buried "$second"; }
wait_until _buried_under_terminal ||
  fail "the notes are not under the terminal: $(centre_colour "$second"), stacking $(stacking | tr '\n' ' ')"

# The second note's centre is recorded at each of its opacity changes.
read -r x y w h < <(window_geometry "$second")
if pixels_readable; then PROPERTY_PIXEL="$((x + w / 2)) $((y + h / 2))"; fi
start_property_log "$first" "$second" "$xterm"

# The first rise comes 6 s after the launch.
wait_until -t 15 eval '! buried "$second"' ||
  fail "no rise within 15 s; the notes stay buried (stacking $(stacking | tr '\n' ' '))"
xdotool type --delay 20 "after"
xdotool key Return
# Through the whole fade and a little after it.
fade_end=$(awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.3f", t + 1.8 }')
while awk -v t="$EPOCHREALTIME" -v end="$fade_end" 'BEGIN { exit !(t < end) }'; do
  expect_eq "$(active_window)" "$xterm" "active window during the rise"
  expect_eq "$(focused_window)" "$xterm" "input focus during the rise"
done

wait_until in_front "$first" || fail "the first note is not in front of the terminal after the rise"
wait_until in_front "$second" || fail "the second note is not in front of the terminal after the rise"
# The newer note's close button lies over the older note's empty text: it shows only when the
# newer note is in front.
newer_in_front() {
  if pixels_readable; then
    local x y w h
    read -r x y w h < <(window_geometry "$second")
    [[ $(pixel_at $((x + 12)) $((y + 15))) != "$NOTE_COLOUR" ]]
  else
    [[ $(stacking | grep -xE "$first|$second" | tail -n 1) == "$second" ]]
  fi
}
newer_in_front || fail "the newer note is not the frontmost; stacking $(stacking | tr '\n' ' ')(bottom to top)"
wait_until file_contains "$typed" "before after" ||
  fail "the keys typed during the fade did not reach the terminal: it got '$(cat "$typed")'"
for note in "$first" "$second"; do
  state=$(xprop -id "$note" _NET_WM_STATE 2>/dev/null || true)
  [[ $state != *DEMANDS_ATTENTION* ]] || fail "note $note is left demanding attention: $state"
done
expect_no_flag_recorded "$first" "$second"

# One request brought them up: the means the window manager's announcements point to.
attempts=$(raise_attempts)
log "how the first rise went: $(tr '\n' ';' <<<"$attempts")"
first_verdict=$(grep -m 1 -E ' (worked|was refused) ' <<<"$attempts" || true)
[[ $first_verdict == *' worked '* ]] ||
  fail "the first means the rise tried did not work: $(tr '\n' ';' <<<"$attempts")"
log "the notes stood in front $(front_after_ms "$xterm" "$first" "$second") ms (server time) after the rise began"

# Opacity shows only where a compositor draws the windows: there the fade, elsewhere nothing sent.
if wm_composites; then
  verdict=$(fade_verdict "$second")
  log "fade: $verdict"
  [[ $verdict == ok:* ]] || fail "$verdict; recorded: $(grep " $second opacity" "$PROPERTY_LOG" | head -n 40 | tr '\n' ';')"
else
  expect_no_opacity_recorded "without a compositor to show it" "$first" "$second"
  log "fade: no compositor, no opacity sent"
fi

# What a compositor shows: a colour between black and the note's on the way up.
case $DESKTOP_WM in
  mutter | mutter-wayland | kwin | xfwm4-compositor | marco | muffin | metacity)
    wm_composites || fail "$DESKTOP_WM runs without its compositor"
    ;;
esac
if wm_composites && pixels_readable; then
  between=$(fade_pixels "$second" | grep -v -x -e '#000000' -e "$NOTE_COLOUR" -e '?' | sort -u || true)
  log "the screen at the note's centre during the fade: $(fade_pixels "$second" | uniq | tr '\n' ' ')"
  [[ -n $between ]] || fail "the compositor showed no partly transparent note: $(fade_pixels "$second" | uniq | tr '\n' ' ')"
fi
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
