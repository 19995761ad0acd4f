# A crash between a save's last two steps (its new bytes whole beside the notes file, not yet
# swapped with the older version: crashatswap.c kills the program there) loses nothing: the next
# start opens the newer notes, says so, and clears what the save left.
source "$(dirname "$0")/lib.sh"
: "${CRASHATSWAP:?set CRASHATSWAP to the crash-at-swap library}"

start_desktop
mkdir -m 0700 "$PEMBLET_DATA_DIR"
printf '[{"id":"A","text":"older","frame":"{{300, 300}, {240, 220}}"}]' >"$NOTES_FILE"
cp "$CRASHATSWAP" "$TEST_TMP/crashatswap.so"
LD_PRELOAD=$TEST_TMP/crashatswap.so CRASHATSWAP_NAME=notes.json start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_focus "$note" "the restored note"
xdotool key ctrl+End
xdotool type '!'
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 137 "exit status of the program killed at the swap"
expect_notes '[n["text"] for n in notes]' "['older']" "the notes file after the crash"
[[ -n $(find "$PEMBLET_DATA_DIR" -name '.notes.json.pemblet-written-*') ]] ||
  fail "the crash left no whole save beside the file: $(ls -A "$PEMBLET_DATA_DIR")"

start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1)
wait_until title_is "$note" 'older!' || fail "the start did not open the newer save"
expect_notes '[n["text"] for n in notes]' "['older!']" "the notes file after the start"
[[ -z $(find "$PEMBLET_DATA_DIR" -name '.notes.json.pemblet-*') ]] ||
  fail "what the save left is still there: $(ls -A "$PEMBLET_DATA_DIR")"
grep -qF "the last save of $NOTES_FILE was cut short before it took the file's place" "$PEMBLET_ERR" ||
  fail "the start did not say so: $(cat "$PEMBLET_ERR")"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
log "ok"
