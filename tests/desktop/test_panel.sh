# A panel along the bottom of the screen (a dock window that reserves its strip): the first note is
# centred in the area the panel leaves free, and a note saved where only the panel lies now comes
# back centred there too, keeping its size.
source "$(dirname "$0")/lib.sh"

PANEL_H=40
start_desktop
_spawn "$TEST_TMP/panel.log" "$WMPROBE" panel "$PANEL_H"
panel_free() { [[ $(xprop -root _NET_WORKAREA 2>/dev/null) == *"= 0, 0, $SCREEN_W, $((SCREEN_H - PANEL_H))"* ]]; }
wait_until panel_free || fail "the window manager leaves no room for the panel: $(xprop -root _NET_WORKAREA)"

start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 $(((SCREEN_H - PANEL_H) / 2 - 110)) 240 220" "first note above the panel"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"

# 240 by 30, wholly in the panel's strip at the bottom.
write_notes_file '[{"id":"P1","text":"under the panel","frame":"{{100, 5}, {240, 30}}"}]'
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 $(((SCREEN_H - PANEL_H) / 2 - 15)) 240 30" "note that lay under the panel"
log "ok"
