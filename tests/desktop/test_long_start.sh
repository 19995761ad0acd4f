# A start of many notes opens them a few at a time: the notes shown can be typed into while the
# others open, a note clicked into keeps the focus, the last note gets it when none was, and
# SIGTERM at any moment of the start ends it at once with every note of the file kept, those not
# opened yet as they were.
source "$(dirname "$0")/lib.sh"

start_desktop

COUNT=1500
write_many() {
  python3 "$(dirname "$0")/../../bench/makenotes.py" pemblet "$PEMBLET_DATA_DIR" "$COUNT"
  cp "$NOTES_FILE" "$TEST_TMP/original.json"
}
original="__import__('json').load(open('$TEST_TMP/original.json', encoding='utf-8'))"
_some_window() { [[ -n $(windows_of "$PEMBLET_PID" | head -1) ]]; }
# The last note opens first, at the bottom right; the first batch after it holds the top left's.
_first_batch() { (($(windows_of "$PEMBLET_PID" | grep -c .) > 1)); }

# Where the test clicks: a note at the top left, of those open then.
CLICK_X=120
CLICK_Y=100
# _print_clicked_note: the window holding the input focus, once it is a note of this start that
# covers the point clicked (the last note, opened first, stands at the bottom right). The window
# manager's active window is no proof: until the click has taken effect it may still name a note
# of the program that ran before, whose number a note of this one may carry.
_print_clicked_note() {
  local w x y width height
  w=$(focused_window)
  [[ -n $w && $(xprop -id "$w" _NET_WM_PID 2>/dev/null) == "_NET_WM_PID(CARDINAL) = $PEMBLET_PID" ]] ||
    return 1
  read -r x y width height <<<"$(window_geometry "$w")"
  ((x <= CLICK_X && CLICK_X < x + width && y <= CLICK_Y && CLICK_Y < y + height)) || return 1
  echo "$w"
}
# click_top_left WHAT: clicks there and waits until the note clicked holds the input focus and is
# the active window; prints its window.
click_top_left() {
  local note
  xdotool mousemove "$CLICK_X" "$CLICK_Y" click 1
  wait_until _print_clicked_note >/dev/null ||
    fail "$1: the input focus is on '$(focused_window)', not on a note at $CLICK_X,$CLICK_Y"
  note=$(_print_clicked_note)
  expect_active "$note" "$1"
  echo "$note"
}

# One note typed into (the one in front at the top left, of those open then), the others as they
# were, every identifier in its place.
one_typed="[n['id'] for n in notes] == [n['id'] for n in $original] and sum(a != b for a, b in zip(notes, $original)) == 1 and any('typed ' in n['text'] for n in notes)"

# Typed into a note while the others open, then SIGTERM.
write_many
start_pemblet
wait_until _first_batch || fail "no notes came after the first"
# Typed once the click has taken effect: keys typed before go where the focus was.
click_top_left "the note clicked into to type" >/dev/null
xdotool type "typed "
wait_for_file_containing "$NOTES_FILE" "typed " "the notes file while the start goes on"
shown=$(windows_of "$PEMBLET_PID" | grep -c .)
((shown < COUNT)) || fail "all $COUNT notes were open before the typing was saved"
expect_eq "$(notes_query "$one_typed")" True "the notes file saved while $shown of $COUNT were open"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID" 10
expect_eq "$EXIT_STATUS" 0 "exit status after SIGTERM during the start"
expect_eq "$(notes_query "$one_typed")" True "the notes file after SIGTERM during the start"

# A note clicked into while the others open keeps the focus once all of them are open.
rm -rf "$PEMBLET_DATA_DIR"
write_many
start_pemblet
wait_until _first_batch || fail "no notes came after the first"
clicked=$(click_top_left "the note clicked into during the start")
wait_for_windows "$PEMBLET_PID" "$COUNT" 120 >/dev/null
# The last note would ask for the focus within moments of the last one shown: time to do so.
sleep 1
expect_active "$clicked" "the note clicked into during the start, once all are open"
expect_focus "$clicked" "the note clicked into during the start, once all are open"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID" 10

# Nobody chose a note while the others opened: the last note, which opened first (the lowest
# window), gets the focus once all are open.
rm -rf "$PEMBLET_DATA_DIR"
write_many
start_pemblet
wait_until _some_window || fail "no note came"
last=$(windows_of "$PEMBLET_PID" | sort -n | head -1)
wait_for_windows "$PEMBLET_PID" "$COUNT" 120 >/dev/null
expect_active "$last" "the last note, once all are open"
expect_focus "$last" "the last note, once all are open"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID" 10

# SIGTERM as soon as the first note shows.
rm -rf "$PEMBLET_DATA_DIR"
write_many
start_pemblet
wait_until _some_window || fail "no note came"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID" 10
expect_eq "$EXIT_STATUS" 0 "exit status after SIGTERM at the first note"
expect_eq "$(notes_query "notes == $original")" True "the notes file after SIGTERM at the first note"
log "ok"
