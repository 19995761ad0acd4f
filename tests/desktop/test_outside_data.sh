# What other programs put on the X clipboard and the primary selection reaches a note as its text
# alone, and an empty clipboard or selection (as right after login) changes nothing: Ctrl+V and a
# middle click once ended the program.
source "$(dirname "$0")/lib.sh"

command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps installs it)"

start_desktop
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$note" "note"
read -r nx ny nw nh < <(window_geometry "$note")

# The text so far; each step adds to it and ends with a typed letter, so that the notes file shows
# the program went on after the step.
text=hello
xdotool type --delay 30 "$text"
expect_notes 'notes[0]["text"]' "$text" "typed text"

# step WHAT INSERTED LETTER: after the paste or click just made, LETTER typed; the note then
# holds INSERTED and LETTER more.
step() {
  xdotool type "$3"
  text=$text$2$3
  is_running "$PEMBLET_PID" || fail "$1 ended the program"
  expect_notes 'notes[0]["text"]' "$text" "$1"
}

# offer SELECTION TARGET BYTES: xclip owns the selection and offers only TARGET, holding BYTES
# (printf's backslash escapes).
offer() {
  printf '%b' "$3" >"$TEST_TMP/offer"
  _spawn "$TEST_TMP/xclip.log" xclip -quiet -selection "$1" -t "$2" -i "$TEST_TMP/offer"
  wait_until eval "xclip -o -selection $1 -t TARGETS 2>/dev/null | grep -qx '$2'" ||
    fail "xclip does not offer $2 on $1"
}

# Below the text, at the right: a middle click there puts the text at the end.
middle_click() {
  xdotool mousemove $((nx + nw - 30)) $((ny + nh - 30)) click 2
}

xdotool key ctrl+v
step "Ctrl+V with nothing on the clipboard" "" A
middle_click
step "a middle click with no selection" "" B

offer clipboard image/png '\x89PNG\r\n\x1a\n'
xdotool key ctrl+v
step "Ctrl+V of an image" "" C
offer clipboard text/html '<b>bold</b> text'
xdotool key ctrl+v
step "Ctrl+V of HTML alone" "bold text" D
offer clipboard STRING 'caf\xe9'
xdotool key ctrl+v
step "Ctrl+V of ISO 8859-1 text" "café" E
offer clipboard text/uri-list 'file:///tmp/a%20b.txt\r\n'
xdotool key ctrl+v
step "Ctrl+V of a file" "/tmp/a b.txt" F
offer primary UTF8_STRING 'mid\xc2\xa0dle'
middle_click
step "a middle click on a selection" $'mid\u00a0dle' G

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
