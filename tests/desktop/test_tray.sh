# The tray icon under IceWM, whose panel has a tray: a click opens a new note; its menu, opened by
# a right-click, brings the notes in front of another application's window without taking the
# focus from it, and turns Start at Login on. PEMBLET_SCREENSHOTS, when set, names a directory
# for a picture of the menu.
source "$(dirname "$0")/lib.sh"

shots=${PEMBLET_SCREENSHOTS:-}
menus_closed() { _menu_count_is "$PEMBLET_PID" 0; }

# tray_menu KEYS...: right-clicks the tray icon and presses the keys in its menu.
tray_menu() {
  read -r ix iy <<<"$(centre_of "$icon")"
  xdotool mousemove "$ix" "$iy" click 3
  wait_for_menus "$PEMBLET_PID" 1 >/dev/null
  xdotool key --delay 100 "$@"
  wait_until menus_closed || fail "the tray menu stayed open"
}

start_desktop icewm
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
icon=$(tray_icon "$PEMBLET_PID")

# A click on the icon opens a note.
read -r ix iy <<<"$(centre_of "$icon")"
xdotool mousemove "$ix" "$iy" click 1
both=$(wait_for_windows "$PEMBLET_PID" 2)
second=$(grep -vx "$note" <<<"$both")
xdotool mousemove 0 0

if [[ -n $shots ]]; then
  xdotool mousemove "$ix" "$iy" click 3
  menu=$(wait_for_menus "$PEMBLET_PID" 1)
  sleep 0.3
  read -r mx my mw mh <<<"$(window_geometry "$menu")"
  screenshot "$shots/tray-menu.png" $((mx - 20)) $((my - 20)) $((mw + 120)) $((SCREEN_H - my + 20))
  xdotool key Escape
  wait_until menus_closed || fail "the tray menu did not close"
fi

# Another application's window over the notes, with the focus.
start_xterm -geometry 100x40+500+250
term=$(wait_for_windows "$XTERM_PID" 1)
cover "$term" "$second" "terminal over the notes"
stacked_above "$term" "$note" || fail "the terminal is not over the first note"

# Bring Notes to Front, the third entry (after New Note and Text Size).
tray_menu Down Down Down Return
rose() { stacked_above "$second" "$term" && stacked_above "$note" "$term"; }
wait_until rose || fail "the notes did not come in front: $(stacking | tr '\n' ' ')(bottom to top)"
expect_active "$term" "the terminal after the notes came to the front"

# Start at Login, the sixth.
tray_menu Down Down Down Down Down Down Return
wait_until test -f "$XDG_CONFIG_HOME/autostart/pemblet-autostart.desktop" ||
  fail "Start at Login from the tray made no autostart entry"
log "ok"
