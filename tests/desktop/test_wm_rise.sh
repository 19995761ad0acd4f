# Under the window manager named by PEMBLET_TEST_WM: two notes lie buried under a terminal that
# covers the screen, and the user works in it. A rise must put both notes in front of it, the
# newer one frontmost, while the terminal stays the active window, keeps the keyboard focus and
# gets every key typed during the fade; no note is left demanding attention. Under a compositing
# window manager the fade is seen: the notes' pixels pass through colours between the terminal's
# and the note's.
source "$(dirname "$0")/lib.sh"

start_desktop
QT_LOGGING_RULES="pemblet.raise.debug=true" start_pemblet --rise-every 6
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$first" "first note"
xdotool key ctrl+n
second=$(wait_for_windows "$PEMBLET_PID" 2 | grep -vx "$first") || fail "no second note after Ctrl+N"
expect_active "$second" "second note"

# A black terminal over the whole screen that writes each line typed into it to a file.
typed=$TEST_TMP/typed
start_xterm -geometry 240x70+0+0 -bg black -fg white -e sh -c 'exec cat >"$1"' sh "$typed"
xterm=$(wait_for_windows "$XTERM_PID" 1)
xdotool mousemove 60 820 click 1
cover "$xterm" "$second" "terminal over the notes"
wait_until test -e "$typed" || fail "the terminal's command did not start"
xdotool type --delay 20 "before "

# centre_colour WIN: the colour of the screen at the middle of a window.
centre_colour() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  pixel_at $((x + w / 2)) $((y + h / 2))
}
# in_front WIN: a person sees the note there: its colour at its centre, or, where pixels cannot
# be read, its place above the terminal in the stacking.
in_front() {
  if pixels_readable; then
    [[ $(centre_colour "$1") == "$NOTE_COLOUR" ]]
  else
    stacked_above "$1" "$xterm"
  fi
}
buried() {
  if pixels_readable; then
    [[ $(centre_colour "$1") == '#000000' ]]
  else
    stacked_above "$xterm" "$1"
  fi
}
wait_until buried "$first" && wait_until buried "$second" ||
  fail "the notes are not under the terminal: $(centre_colour "$second"), stacking $(stacking | tr '\n' ' ')"

# The first rise comes 6 s after the launch. Sample the second note's centre until it shows the
# note: the samples on the way are the fade a person sees.
samples=$TEST_TMP/samples
: >"$samples"
rising() {
  if pixels_readable; then
    local colour
    colour=$(centre_colour "$second")
    echo "$colour" >>"$samples"
    [[ $colour != '#000000' ]]
  else
    window_opacity "$second" >>"$samples"
    stacked_above "$second" "$xterm"
  fi
}
wait_until -t 15 rising || fail "no rise within 15 s; the notes stay buried (stacking $(stacking | tr '\n' ' '))"
xdotool type --delay 20 "after"
xdotool key Return
# Through the whole fade and a little after it.
fade_end=$(awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.3f", t + 1.8 }')
while awk -v t="$EPOCHREALTIME" -v end="$fade_end" 'BEGIN { exit !(t < end) }'; do
  expect_eq "$(active_window)" "$xterm" "active window during the rise"
  expect_eq "$(focused_window)" "$xterm" "input focus during the rise"
  if pixels_readable; then centre_colour "$second" >>"$samples"; else window_opacity "$second" >>"$samples"; fi
done
log "the second note's centre from the rise on: $(uniq "$samples" | tr '\n' ' ')"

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

# What a compositor shows: colours between black and the note's on the way up.
case $DESKTOP_WM in
  mutter | mutter-wayland | kwin | xfwm4-compositor | marco | muffin | metacity)
    wm_composites || fail "$DESKTOP_WM runs without its compositor"
    ;;
esac
if wm_composites; then
  if pixels_readable; then
    between=$(grep -v -x -e '#000000' -e "$NOTE_COLOUR" "$samples" | sort -u | grep -c . || true)
  else
    between=$(awk '$1 > 0.02 && $1 < 0.98' "$samples" | sort -u | grep -c . || true)
  fi
  ((between >= 3)) || fail "no fade seen: only $between values between transparent and opaque: $(uniq "$samples" | tr '\n' ' ')"
fi
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "how the rises went: $(grep 'pemblet.raise' "$PEMBLET_LOG" | tr '\n' ';')"
log "ok"
