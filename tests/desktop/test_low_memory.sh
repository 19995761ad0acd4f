# A start that runs out of memory (a limit on its address space and a large notes file) ends with
# one line, status 1, the notes file as it was and no lock left behind, whatever the limit: while
# it reads the file, or, with the file read, because its notes would not fit in what is left. Near
# the limit parts of Qt use a failed allocation (a crash in its text view's block map) or wait for
# a thread that could not be made, at places that move with the machine's load: the start must
# never get that far. A start whose notes fit runs as any other.
source "$(dirname "$0")/lib.sh"

command -v prlimit >/dev/null || fail "prlimit is missing (it comes with util-linux)"
start_desktop
mkdir -p "$PEMBLET_DATA_DIR"

# Three ordinary notes under a limit of 500 MB: shown, typed into, saved, quit by a signal.
python3 - "$NOTES_FILE" <<'PY'
import json, sys
notes = [{"id": "S%d" % i, "text": "note %d\n" % i + "some words " * 100,
          "frame": "{{%d, 300}, {240, 220}}" % (100 + 300 * i)} for i in range(3)]
with open(sys.argv[1], "w") as f:
    json.dump(notes, f)
PY
_spawn "$TEST_TMP/fits.log" prlimit --as=500000000 "$PEMBLET"
fits=$!
wait_for_windows "$fits" 3 >/dev/null
xdotool type --delay 30 "kept"
expect_notes "sum(n['text'].count('kept') for n in notes)" 1 "the note typed into under 500 MB"
kill -TERM "$fits"
wait_for_exit "$fits"
expect_eq "$EXIT_STATUS" 0 "exit status of the start that fits ($(cat "$TEST_TMP/fits.log"))"
expect_eq "$(grep -c '' "$TEST_TMP/fits.log")" 0 "lines said by the start that fits ($(cat "$TEST_TMP/fits.log"))"

# One note of 200 MB in lines of 82 characters.
python3 - "$NOTES_FILE" <<'PY'
import json, sys
text = ("lorem ipsum dolor sit amet " * 3 + "\n") * (200_000_000 // 82)
with open(sys.argv[1], "w") as f:
    json.dump([{"id": "A1", "text": text, "frame": "{{100, 100}, {240, 220}}"}], f)
PY

# run_limited LIMIT...: a start on the notes file with each LIMIT bytes of address space.
run_limited() {
  local sum limit status
  sum=$(sha256sum <"$NOTES_FILE")
  for limit in "$@"; do
    status=0
    # A start that waits for ever near the limit ignores the signal: killed 5 s later.
    timeout -k 5 60 prlimit --as=$limit "$PEMBLET" </dev/null >"$TEST_TMP/out" 2>"$TEST_TMP/err" || status=$?
    expect_eq "$status" 1 "exit status with $limit bytes of address space ($(cat "$TEST_TMP/err"))"
    expect_eq "$(grep -c '' "$TEST_TMP/err")" 1 "lines said with $limit bytes ($(cat "$TEST_TMP/err"))"
    grep -qF "not enough memory to go on with the notes in $NOTES_FILE" "$TEST_TMP/err" ||
      fail "with $limit bytes the line does not say why: $(cat "$TEST_TMP/err")"
    expect_eq "$(sha256sum <"$NOTES_FILE")" "$sum" "the notes file after $limit bytes"
    for lock in $(lock_files); do
      [[ ! -e $lock ]] || fail "with $limit bytes the lock $lock was left behind"
    done
    [[ -z $(find "$PEMBLET_DATA_DIR" -name 'notes.json.*') ]] ||
      fail "with $limit bytes files were left beside the notes: $(ls -A "$PEMBLET_DATA_DIR")"
  done
}
# 2.7 GB: the file read, the note's text view ran out of memory in the middle of its making.
run_limited 500000000 1500000000 2700000000

# 400 notes of 500 KB: they need more than each of these leaves, which a start that opened them a
# batch at a time found out in the middle of one, at a place that changed from run to run.
python3 - "$NOTES_FILE" <<'PY'
import json, sys
text = ("lorem ipsum dolor sit amet " * 3 + "\n") * (500_000 // 82)
notes = [{"id": "N%d" % i, "text": text, "frame": "{{100, 100}, {240, 220}}"} for i in range(400)]
with open(sys.argv[1], "w") as f:
    json.dump(notes, f)
PY
run_limited 1500000000 2000000000 2800000000
log "ok"
