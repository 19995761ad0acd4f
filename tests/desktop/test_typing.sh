# Typing reaches the focused note, and the editing shortcuts act on its text.
# The text cannot be read from the X server, so this compares pictures of the
# note: drawn text changes hundreds of pixels, the blinking cursor a few dozen.
source "$(dirname "$0")/lib.sh"

CHANGED=100  # more differing pixels than this: the text looks different
SAME=50      # fewer: the text looks the same (the cursor may blink)

start_desktop
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "note"
expect_active "$note" "note"
read -r nx ny nw nh < <(window_geometry "$note")

shot() { screenshot "$TEST_TMP/$1.png" "$nx" "$ny" "$nw" "$nh"; }
differs_from() { shot now && (($(pixels_differ "$TEST_TMP/now.png" "$TEST_TMP/$1.png") > CHANGED)); }
looks_like() { shot now && (($(pixels_differ "$TEST_TMP/now.png" "$TEST_TMP/$1.png") < SAME)); }
# settle NAME: a picture of the note once two in a row look alike.
_settled() { shot "$1" && looks_like "$1"; }
settle() { wait_until _settled "$1" || fail "the note keeps changing"; }
# after KEYS WHAT CHECK NAME: presses KEYS and waits for CHECK against NAME.
after() {
  xdotool key "$1"
  wait_until "$3" "$4" ||
    fail "$2: the note shows $(pixels_differ "$TEST_TMP/now.png" "$TEST_TMP/$4.png") pixels changed against '$4'"
}

settle blank
xdotool type --delay 30 "Buy milk and strawberries"
wait_until differs_from blank || fail "typing into the focused note left it unchanged"
settle typed

after ctrl+z "Ctrl+Z did not undo the typing" differs_from typed
after ctrl+shift+z "Ctrl+Shift+Z did not redo the typing" looks_like typed
after ctrl+a "Ctrl+A did not select the text" differs_from typed
after ctrl+x "Ctrl+X did not cut all of the text" looks_like blank
after ctrl+v "Ctrl+V did not paste the text back" looks_like typed

is_running "$PEMBLET_PID" || fail "pemblet exited while editing"
expect_eq "$(windows_of "$PEMBLET_PID")" "$note" "windows of the program after editing"
expect_geometry "$note" "600 340 240 220" "note after editing"
expect_active "$note" "note after editing"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
