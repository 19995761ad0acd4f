# Other programs' versions of the notes file, put in its place while the
# program runs, some while a save is between its steps (the slow-disk library
# holds the save in its fdatasync): one that decodes (another computer's notes)
# is never written over, but merged, its text in the notes file and on screen,
# with no copy kept; one that does not decode is kept beside the file,
# exactly, and only once; the same bytes put back, or a touch, keep nothing; a
# pipe or a huge file is moved aside unread, without a hang and without a copy;
# the user's own copies of the file survive a start.
source "$(dirname "$0")/lib.sh"

start_desktop
use_slow_disk
touch "$gate"
ID=A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F
texts='[n["text"] for n in notes]'

# one_note_file TEXT: a notes file of one note holding TEXT.
one_note_file() {
  printf '[{"id":"%s","text":"%s","frame":"{{100, 500}, {240, 220}}"}]' "$ID" "$1"
}
# copies: the conflict copies beside the notes file, one name a line.
copies() { find "$PEMBLET_DATA_DIR" -maxdepth 1 -name 'notes.json.conflict-*' -printf '%f\n' | sort; }
copy_count() { copies | grep -c . || true; }
# newest_copy: the path of the copy made last.
newest_copy() { ls -t "$PEMBLET_DATA_DIR"/notes.json.conflict-* | head -n 1; }
# saving_held: a save waits in its fdatasync, its temporary file there.
saving_held() { [[ -n $(find "$PEMBLET_DATA_DIR" -maxdepth 1 -name '.notes.json.pemblet-*') ]]; }

mkdir -m 0700 "$PEMBLET_DATA_DIR"
one_note_file "mine" >"$NOTES_FILE"
# The user's own copies, with the names people give them.
own_copies=(notes.json.backup notes.json.before notes.json.manual notes.json.old123 notes.json.2024q1)
for name in "${own_copies[@]}"; do
  cp "$NOTES_FILE" "$PEMBLET_DATA_DIR/$name"
  chmod 0600 "$PEMBLET_DATA_DIR/$name"
done

export LD_PRELOAD=$shim SLOWSYNC_GATE=$gate
start_pemblet_apart
unset LD_PRELOAD SLOWSYNC_GATE
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the restored note"
for name in "${own_copies[@]}"; do
  [[ -f $PEMBLET_DATA_DIR/$name ]] || fail "the start removed the user's copy $name"
done
xdotool key ctrl+End
xdotool type --delay 20 "a"
expect_notes "$texts" "['minea']" "the notes file after the first key"

# --- Another computer's notes renamed into place while a save is held
# between its write and its swap: the save does not take their place; merged,
# the note typed in here and theirs, changed on both sides, are both in the
# file and on screen, theirs in a note of its own, and no copy is kept.
rm "$gate"
xdotool type --delay 20 "b"
wait_until saving_held || fail "no save was held in its fdatasync"
one_note_file "from the laptop" >"$TEST_TMP/other.json"
mv "$TEST_TMP/other.json" "$NOTES_FILE"
touch "$gate"
expect_notes "$texts" "['mineab', 'from the laptop']" "the notes file after another computer's notes came during the save"
wait_for_windows "$PEMBLET_PID" 2 >/dev/null
expect_focus "$note" "the note typed in, once the other computer's note opened"
expect_eq "$(copy_count)" 0 "copies after another computer's notes were merged"
log "another computer's notes renamed into place during a save are merged, with no copy"

# --- A version that does not decode, renamed into place while a save is
# held: kept, exactly, and the typing saved.
rm "$gate"
xdotool type --delay 20 "c"
wait_until saving_held || fail "no save was held in its fdatasync"
printf '[{"id":"%s","text":"from a tool that writes no notes file"' "$ID" >"$TEST_TMP/other.json"
cp "$TEST_TMP/other.json" "$TEST_TMP/other.expected"
mv "$TEST_TMP/other.json" "$NOTES_FILE"
touch "$gate"
expect_notes "$texts" "['mineabc', 'from the laptop']" "the notes file after a version came during the save"
wait_until test "$(copy_count)" -eq 1 || fail "the other version was not kept: $(ls -A "$PEMBLET_DATA_DIR")"
cmp -s "$(newest_copy)" "$TEST_TMP/other.expected" || fail "the kept copy is not the other version: $(cat "$(newest_copy)")"
expect_eq "$(stat -c %a "$(newest_copy)")" 600 "the kept copy's mode"
wait_until file_contains "$PEMBLET_ERR" "another program changed the notes file $NOTES_FILE; its version is kept as $(newest_copy)" ||
  fail "the kept copy was not told: $(cat "$PEMBLET_ERR")"
log "a version that does not decode, renamed into place during a save, is kept, exactly"

# --- The same bytes put back, and a touch: nothing is kept.
cp "$NOTES_FILE" "$TEST_TMP/same.json"
mv "$TEST_TMP/same.json" "$NOTES_FILE"
xdotool type --delay 20 "d"
expect_notes "$texts" "['mineabcd', 'from the laptop']" "the notes file after the same bytes were put back"
touch "$NOTES_FILE"
xdotool type --delay 20 "e"
expect_notes "$texts" "['mineabcde', 'from the laptop']" "the notes file after a touch"
expect_eq "$(copy_count)" 1 "copies after the same bytes and a touch"

# --- Rewritten in place, the same size, the time put back, no longer a
# notes file: kept.
python3 - "$NOTES_FILE" <<'EOF'
import os, sys
path = sys.argv[1]
before = os.stat(path)
with open(path, "r+b") as f:
    data = f.read()
    f.seek(0)
    f.write(data.replace(b"mineabcde", b"MINEABCDE").replace(b"[{", b"{{", 1))
os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
EOF
cp "$NOTES_FILE" "$TEST_TMP/inplace.expected"
xdotool type --delay 20 "f"
expect_notes "$texts" "['mineabcdef', 'from the laptop']" "the notes file after a rewrite in place"
wait_until test "$(copy_count)" -eq 2 || fail "the rewrite in place was not kept: $(ls -A "$PEMBLET_DATA_DIR")"
cmp -s "$(newest_copy)" "$TEST_TMP/inplace.expected" || fail "the kept copy is not the rewrite in place"
log "the same bytes and a touch keep nothing; a same-size rewrite with its time put back is kept"

# --- A named pipe, then a sparse file of 20 GB, put in the file's place: the
# save goes on at once, and they are moved aside unread.
mkfifo "$TEST_TMP/pipe"
mv "$TEST_TMP/pipe" "$NOTES_FILE"
xdotool type --delay 20 "g"
expect_notes "$texts" "['mineabcdefg', 'from the laptop']" "the notes file after a pipe was put in its place"
wait_until test -p "$(newest_copy)" || fail "the pipe was not kept aside: $(ls -lA "$PEMBLET_DATA_DIR")"
wait_until file_contains "$PEMBLET_ERR" "put a named pipe in the place of the notes file $NOTES_FILE" ||
  fail "the pipe was not told: $(cat "$PEMBLET_ERR")"
truncate -s 20G "$TEST_TMP/huge"
# What the notes directory takes on disk: the file system is shared with whatever else runs.
used_before=$(du -sk "$PEMBLET_DATA_DIR" | cut -f 1)
mv "$TEST_TMP/huge" "$NOTES_FILE"
xdotool type --delay 20 "h"
expect_notes "$texts" "['mineabcdefgh', 'from the laptop']" "the notes file after a huge file was put in its place"
wait_until test "$(stat -c %s "$(newest_copy)")" -eq $((20 * 1024 * 1024 * 1024)) ||
  fail "the huge file was not kept aside: $(ls -lA "$PEMBLET_DATA_DIR")"
used_after=$(du -sk "$PEMBLET_DATA_DIR" | cut -f 1)
((used_after - used_before < 100 * 1024)) || fail "keeping the huge file took $((used_after - used_before)) KB"
log "a pipe and a 20 GB file are moved aside unread, and the saves go on"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(copy_count)" 4 "copies at the end"
expect_eq "$(stat -c %a "$NOTES_FILE")" 600 "the notes file's mode"
[[ -z $(find "$PEMBLET_DATA_DIR" -name '.notes.json.pemblet-*') ]] || fail "temporary files left: $(ls -A "$PEMBLET_DATA_DIR")"
for name in "${own_copies[@]}"; do
  [[ -f $PEMBLET_DATA_DIR/$name ]] || fail "the user's copy $name is gone"
done
log "ok"
