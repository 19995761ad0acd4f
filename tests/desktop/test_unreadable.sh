# A notes file that does not decode is set aside under a dated name, never
# overwritten: the program says where it went, starts with one fresh note and
# saves that in a new notes file.
source "$(dirname "$0")/lib.sh"

start_desktop

# set_aside_files: the set-aside notes files in the data directory, by name.
set_aside_files() {
  find "$PEMBLET_DATA_DIR" -maxdepth 1 -name 'notes.json.unreadable-*' -printf '%f\n' | sort
}

# starts_fresh_from WHAT: starts the program on the notes file in place and
# checks that it set that file aside whole and opened one fresh note.
starts_fresh_from() {
  local what=$1 before after aside
  cp "$NOTES_FILE" "$TEST_TMP/original"
  before=$(set_aside_files)
  start_pemblet_apart
  note=$(wait_for_windows "$PEMBLET_PID" 1)
  expect_geometry "$note" "600 340 240 220" "fresh note after $what"
  expect_focus "$note" "fresh note after $what"
  expect_notes '[(len(n["id"]), n["text"], n["frame"]) for n in notes]' \
    "[(36, '', '{{600, 340}, {240, 220}}')]" "new notes file after $what"

  after=$(set_aside_files)
  aside=$(comm -13 <(echo "$before") <(echo "$after") | grep .) ||
    fail "$what was not set aside; the data directory holds: $(ls -A "$PEMBLET_DATA_DIR")"
  expect_eq "$(grep -c . <<<"$aside")" 1 "files set aside for $what ($aside)"
  [[ $aside =~ ^notes\.json\.unreadable-[0-9]{8}-[0-9]{6}(-[0-9]+)?$ ]] ||
    fail "the file set aside for $what is named '$aside'"
  if [[ -z $before ]]; then
    [[ $aside =~ ^notes\.json\.unreadable-[0-9]{8}-[0-9]{6}$ ]] ||
      fail "the first file set aside is named '$aside', with a number after the time"
  fi
  cmp -s "$PEMBLET_DATA_DIR/$aside" "$TEST_TMP/original" || fail "$aside does not hold the bytes of $what"

  expect_eq "$(grep -c '' "$PEMBLET_ERR")" 1 "lines on standard error after $what ($(cat "$PEMBLET_ERR"))"
  grep -qF "$PEMBLET_DATA_DIR/$aside" "$PEMBLET_ERR" ||
    fail "the warning does not name $PEMBLET_DATA_DIR/$aside: $(cat "$PEMBLET_ERR")"

  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
  expect_notes 'len(notes)' 1 "notes file after quitting"
}

write_notes_file '[{"id":1}]'
starts_fresh_from "a record with a number for its id"

# Binary bytes, not UTF-8 and not JSON, set aside beside the earlier file,
# which stays as it was.
first_aside=$(set_aside_files)
cp "$PEMBLET_DATA_DIR/$first_aside" "$TEST_TMP/first-aside"
mkdir -p "$PEMBLET_DATA_DIR"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe\x00\x01' >"$NOTES_FILE"
starts_fresh_from "a binary notes file"
cmp -s "$PEMBLET_DATA_DIR/$first_aside" "$TEST_TMP/first-aside" ||
  fail "the earlier set-aside file $first_aside changed"
