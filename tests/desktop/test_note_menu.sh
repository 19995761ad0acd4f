# A note's own menu, opened by a right-click in its band and worked with the keys, as a user does:
# a colour (the note's pixels, the notes file, the next start), Start at Login (the autostart
# entry made, started from, and removed), and the text size keys (the text grows, the frame
# stays). PEMBLET_SCREENSHOTS, when set, names a directory for pictures of the menu and of a note
# in each colour.
source "$(dirname "$0")/lib.sh"

shots=${PEMBLET_SCREENSHOTS:-}
AUTOSTART=$XDG_CONFIG_HOME/autostart/pemblet-autostart.desktop
YELLOW='#F7E9A0'

# band_menu KEYS...: right-clicks the first note's band and presses the keys in its menu.
band_menu() {
  xdotool mousemove 720 350 click 3
  wait_for_menus "$PEMBLET_PID" 1 >/dev/null
  xdotool key --delay 100 "$@"
}

menus_closed() { _menu_count_is "$PEMBLET_PID" 0; }

pixel_is() { [[ $(pixel_at "$1" "$2") == "$3" ]]; }

start_desktop
xsetroot -solid "#4f5b66"
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"
expect_active "$note" "first note"
xdotool type --delay 30 "Call Anna at 3"
wait_for_file_containing "$NOTES_FILE" "Call Anna" "the typing"
# A file of notes in the default colour holds the three members alone.
file_contains "$NOTES_FILE" '"color"' && fail "a default note's record names a colour"

if [[ -n $shots ]]; then
  xdotool mousemove 720 350 click 3
  wait_for_menus "$PEMBLET_PID" 1 >/dev/null
  xdotool key --delay 100 Down Down Down Right
  wait_for_menus "$PEMBLET_PID" 2 >/dev/null
  sleep 0.3
  screenshot "$shots/note-menu.png" 560 300 620 460
  xdotool key Escape Escape
  wait_until menus_closed || fail "the menu did not close"
fi

# Colour, then the second entry of its submenu: Yellow.
band_menu Down Down Down Right
wait_for_menus "$PEMBLET_PID" 2 >/dev/null
xdotool key --delay 100 Down Return
wait_until menus_closed || fail "the menu stayed open after choosing a colour"
wait_until pixel_is 720 450 "$YELLOW" ||
  fail "the note's colour is $(pixel_at 720 450) after choosing Yellow, expected $YELLOW"
expect_notes 'notes[0].get("color")' yellow "the note's colour in the notes file"
expect_geometry "$note" "600 340 240 220" "note after its colour changed"

# Start at Login, the eighth entry.
band_menu Down Down Down Down Down Down Down Down Return
wait_until test -f "$AUTOSTART" || fail "Start at Login made no $AUTOSTART"
exec_line=$(grep '^Exec=' "$AUTOSTART")
case $exec_line in
  "Exec=$PEMBLET --restore" | "Exec=\"$PEMBLET\" --restore") ;;
  *) fail "the autostart entry starts '$exec_line', expected $PEMBLET --restore" ;;
esac
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"

# The login start the entry makes brings the note back, in its colour.
start_pemblet --restore
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "note back at the login start"
wait_until pixel_is 720 450 "$YELLOW" || fail "the note came back $(pixel_at 720 450)"
band_menu Down Down Down Down Down Down Down Down Return
wait_until eval '! test -e "$AUTOSTART"' || fail "unchecking Start at Login left $AUTOSTART"

# The text size keys: larger text in the same frame, and back.
activate_window "$note" "note before the text size keys"
xdotool key End
text_box=(606 370 228 30)
screenshot "$TEST_TMP/normal.png" "${text_box[@]}"
xdotool key ctrl+plus
wait_until grep -qx 'textSize=110' "$XDG_CONFIG_HOME/Pemblet/Pemblet.conf" ||
  fail "Ctrl+Plus did not make the text larger: $(cat "$XDG_CONFIG_HOME/Pemblet/Pemblet.conf")"
larger_shows() {
  screenshot "$TEST_TMP/larger.png" "${text_box[@]}"
  (($(pixels_differ "$TEST_TMP/normal.png" "$TEST_TMP/larger.png") > 150))
}
wait_until larger_shows || fail "the text looks the same after Ctrl+Plus"
expect_geometry "$note" "600 340 240 220" "note after Ctrl+Plus"
xdotool key ctrl+0
wait_until grep -qx 'textSize=100' "$XDG_CONFIG_HOME/Pemblet/Pemblet.conf" ||
  fail "Ctrl+0 did not bring the text back to its size"
expect_geometry "$note" "600 340 240 220" "note after Ctrl+0"

if [[ -n $shots ]]; then
  # A note in each colour, side by side.
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
  colours=("" yellow green blue pink purple grey)
  records=()
  for i in "${!colours[@]}"; do
    colour=${colours[i]:+,\"color\":\"${colours[i]}\"}
    records+=("{\"id\":\"C$i\",\"text\":\"${colours[i]:-off-white}\nSecond line\",\"frame\":\"{{$((40 + i * 200)), 500}, {180, 140}}\"$colour}")
  done
  write_notes_file "[$(IFS=,; echo "${records[*]}")]"
  start_pemblet
  wait_for_windows "$PEMBLET_PID" 7 >/dev/null
  sleep 0.5
  screenshot "$shots/note-colours.png" 20 240 1420 180
fi
log "ok"
