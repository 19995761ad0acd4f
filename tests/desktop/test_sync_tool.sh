# A sync tool fighting over the notes file while the user types ten keys a
# second: every SYNC_INTERVAL_MS (100) a version of its own renamed over the
# file, or written into it in place (at once, or 5 ms after truncating it), and
# then one put back right after each of the program's saves (a program reacting
# through inotify). Not one of the
# tool's versions is lost: each is in the notes file or a conflict copy, and
# the typing is all in the notes file at the end. SYNC_SECONDS (6) per way;
# bench/README.md gives a run of a minute each.
source "$(dirname "$0")/lib.sh"
: "${SYNCTOOL:?set SYNCTOOL to the sync tool of bench/synctool.c}"

SECONDS_EACH=${SYNC_SECONDS:-6}
INTERVAL_MS=${SYNC_INTERVAL_MS:-100}
start_desktop
ID=A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F
mkdir -m 0700 "$PEMBLET_DATA_DIR"
printf '[{"id":"%s","text":"","frame":"{{100, 500}, {240, 220}}"}]' "$ID" >"$NOTES_FILE"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the restored note"

typed=
for way in rename inplace truncate react; do
  # Unshifted keys, ten a second, while the tool runs.
  chunk=$(printf '%s' "$way" | head -c 1)
  text=$(printf "${chunk}%.0s" $(seq $((SECONDS_EACH * 10))))
  typed+=$text
  _spawn "$TEST_TMP/typing-$way.log" xdotool type --delay 100 "$text"
  typist=$!
  status=0
  "$SYNCTOOL" "$PEMBLET_DATA_DIR" "$SECONDS_EACH" "$INTERVAL_MS" "$way" >"$TEST_TMP/sync-$way.out" 2>&1 ||
    status=$?
  wait "$typist" 2>/dev/null || true
  log "$(cat "$TEST_TMP/sync-$way.out")"
  expect_eq "$status" 0 "the sync tool's status ($way: $(cat "$TEST_TMP/sync-$way.out"))"
  grep -q ' lost 0$' "$TEST_TMP/sync-$way.out" || fail "versions lost ($way): $(cat "$TEST_TMP/sync-$way.out")"
  is_running "$PEMBLET_PID" || fail "the program ended while the sync tool ran ($way)"
  # The next key puts the user's notes back in the file's place.
  xdotool type --delay 100 "."
  typed+=.
  expect_notes '[n["text"] for n in notes if n["id"] == "'"$ID"'"]' "['$typed']" \
    "the notes file after the sync tool ($way)"
done
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_notes '[n["text"] for n in notes]' "['$typed']" "the notes file after Ctrl+Q"
[[ -z $(find "$PEMBLET_DATA_DIR" -name '.notes.json.pemblet-*') ]] || fail "temporary files left: $(ls -A "$PEMBLET_DATA_DIR" | head)"
log "copies kept: $(find "$PEMBLET_DATA_DIR" -name 'notes.json.conflict-*' | wc -l)"
log "ok"
