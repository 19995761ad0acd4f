# A start that runs out of memory (a limit on its address space and a large notes file) ends with
# one line, status 1, the notes file as it was and no lock left behind, wherever the memory ran
# out: reading the file, or making the note of it.
source "$(dirname "$0")/lib.sh"

command -v prlimit >/dev/null || fail "prlimit is missing (it comes with util-linux)"
start_desktop
mkdir -p "$PEMBLET_DATA_DIR"
# One note of 200 MB in lines of 82 characters.
python3 - "$NOTES_FILE" <<'PY'
import json, sys
text = ("lorem ipsum dolor sit amet " * 3 + "\n") * (200_000_000 // 82)
with open(sys.argv[1], "w") as f:
    json.dump([{"id": "A1", "text": text, "frame": "{{100, 100}, {240, 220}}"}], f)
PY
sum=$(sha256sum <"$NOTES_FILE")

for limit in 500000000 1500000000; do
  status=0
  timeout 60 prlimit --as=$limit "$PEMBLET" </dev/null >"$TEST_TMP/out" 2>"$TEST_TMP/err" || status=$?
  expect_eq "$status" 1 "exit status with $limit bytes of address space ($(cat "$TEST_TMP/err"))"
  expect_eq "$(grep -c '' "$TEST_TMP/err")" 1 "lines said with $limit bytes ($(cat "$TEST_TMP/err"))"
  grep -qF "not enough memory to open the notes in $NOTES_FILE" "$TEST_TMP/err" ||
    fail "with $limit bytes the line does not say why: $(cat "$TEST_TMP/err")"
  expect_eq "$(sha256sum <"$NOTES_FILE")" "$sum" "the notes file after $limit bytes"
  [[ ! -e $PEMBLET_DATA_DIR/pemblet.lock ]] || fail "with $limit bytes the lock was left behind"
  [[ -z $(find "$PEMBLET_DATA_DIR" -name 'notes.json.*') ]] ||
    fail "with $limit bytes files were left beside the notes: $(ls -A "$PEMBLET_DATA_DIR")"
done
log "ok"
