# Notes kept in places that turn against the program: a read-only notes
# directory, one removed while the program runs, a full disk, and data
# directories given as empty, relative and very long paths. The program keeps
# running, never loses the old notes file, and reports a failing save once,
# with the path, and the first save that works again once.
source "$(dirname "$0")/lib.sh"

start_desktop
# Some cases run in a directory of their own.
PEMBLET=$(realpath "$PEMBLET")

ID=A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F

# use_data_dir DIR: the notes directory for the next starts.
use_data_dir() {
  export PEMBLET_DATA_DIR=$1
  NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
}

# lines_matching TEXT: how many lines of standard error hold the fixed TEXT.
lines_matching() { grep -cF -- "$1" "$PEMBLET_ERR" || true; }

# expect_lines COUNT TEXT WHAT: standard error holds COUNT lines with TEXT.
expect_lines() {
  expect_eq "$(lines_matching "$2")" "$1" "lines on standard error saying '$2' $3 ($(cat "$PEMBLET_ERR"))"
}

# one_note_file TEXT: a notes file of one note holding TEXT, at 100,180.
one_note_file() {
  printf '[{"id":"%s","text":"%s","frame":"{{100, 500}, {240, 220}}"}]' "$ID" "$1"
}

# start_on_one_note: starts the program on one_note_file and waits until the
# note holds the focus, with the cursor at the end of its text.
start_on_one_note() {
  start_pemblet_apart
  note=$(wait_for_windows "$PEMBLET_PID" 1 30)
  expect_geometry "$note" "100 180 240 220" "the restored note"
  expect_focus "$note" "the restored note"
  xdotool key ctrl+End
}

# quit_and_expect_exit WHAT: Ctrl+Q ends the program with status 0.
quit_and_expect_exit() {
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID" 30
  expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q ($1)"
}

# quit_losing_changes WHAT: Ctrl+Q while saving fails asks first, and the answer to quit all the
# same ends the program with status 0, saying on standard error what is lost.
quit_losing_changes() {
  local question
  xdotool key ctrl+q
  question=$(wait_for_windows "$PEMBLET_PID" 1)
  wait_until title_is "$question" Pemblet || fail "Ctrl+Q ($1) showed no question"
  expect_active "$question" "the question at Ctrl+Q ($1)"
  xdotool key alt+q
  wait_for_exit "$PEMBLET_PID" 30
  expect_eq "$EXIT_STATUS" 0 "exit status after quitting without saving ($1)"
  expect_lines 1 "quitting without saving" "after quitting ($1)"
}

# hands_over WHAT: a second start hands a reopen over to the running program,
# which opens a second note, and ends with status 0 without a word.
hands_over() {
  local status=0
  timeout 30 "$PEMBLET" </dev/null >"$TEST_TMP/second.out" 2>"$TEST_TMP/second.err" || status=$?
  expect_eq "$status" 0 "exit status of a second start ($1)"
  [[ ! -s $TEST_TMP/second.err ]] || fail "the second start ($1) said: $(cat "$TEST_TMP/second.err")"
  wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "the second start ($1) did not hand over"
  expect_notes 'len(notes)' 2 "notes after the hand-over ($1)"
}

# --- A read-only notes directory: the saved notes open, nothing is written
# and the failed save is reported once.
readonly_dir=$TEST_TMP/readonly
if mount_tmpfs "$readonly_dir" 1m; then
  one_note_file "read only" >"$readonly_dir/notes.json"
  mount -o remount,ro "$readonly_dir"
  how="a read-only tmpfs"
elif ((EUID != 0)); then
  mkdir -p "$readonly_dir"
  one_note_file "read only" >"$readonly_dir/notes.json"
  chmod 0555 "$readonly_dir"
  how="a directory without write permission"
else
  how=
  log "skipped the read-only notes directory: this root may not mount a tmpfs"
fi
if [[ -n $how ]]; then
  use_data_dir "$readonly_dir"
  cp "$NOTES_FILE" "$TEST_TMP/original"
  start_on_one_note
  xdotool type --delay 20 "abc"
  wait_until file_contains "$PEMBLET_ERR" "cannot save notes to $NOTES_FILE: " ||
    fail "typing in $how reported no failed save: $(cat "$PEMBLET_ERR")"
  xdotool type --delay 20 "def"
  is_running "$PEMBLET_PID" || fail "the program ended after failed saves in $how"
  quit_losing_changes "$how"
  cmp -s "$NOTES_FILE" "$TEST_TMP/original" || fail "the notes file in $how changed: $(cat "$NOTES_FILE")"
  expect_lines 1 "cannot save notes to $NOTES_FILE: " "after typing in $how and quitting"
  expect_lines 0 "works again" "in $how"
  # The lock lies elsewhere, so nothing else is said.
  expect_eq "$(grep -c '' "$PEMBLET_ERR")" 2 "lines on standard error in $how ($(cat "$PEMBLET_ERR"))"
  expect_lines 0 "cannot lock" "in $how"
  log "$how: the failed save reported once, the notes file kept"
fi

# --- The notes directory removed while the program runs: later saves fail,
# once reported; the next start makes the directory again.
use_data_dir "$TEST_TMP/removed"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the first note"
xdotool type --delay 20 "before"
expect_notes '[n["text"] for n in notes]' "['before']" "notes file before the directory goes"
rm -rf "$PEMBLET_DATA_DIR"
xdotool type --delay 20 " after"
wait_until file_contains "$PEMBLET_ERR" "cannot save notes to $NOTES_FILE: " ||
  fail "typing after the notes directory went reported no failed save: $(cat "$PEMBLET_ERR")"
xdotool type --delay 20 " more"
xdotool key ctrl+n
wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "Ctrl+N after the notes directory went opened no note"
is_running "$PEMBLET_PID" || fail "the program ended after the notes directory went"
quit_losing_changes "the notes directory removed"
[[ ! -e $PEMBLET_DATA_DIR ]] || fail "the removed notes directory came back: $(ls -A "$PEMBLET_DATA_DIR")"
expect_lines 1 "cannot save notes to $NOTES_FILE: " "after the notes directory went"
expect_eq "$(grep -c '' "$PEMBLET_ERR")" 2 "lines on standard error after the notes directory went ($(cat "$PEMBLET_ERR"))"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note of the start after the directory went"
xdotool type --delay 20 "again"
expect_notes '[n["text"] for n in notes]' "['again']" "notes file of the start after the directory went"
expect_eq "$(stat -c %a "$PEMBLET_DATA_DIR")" 700 "mode of the notes directory made again"
quit_and_expect_exit "the start after the directory went"
[[ ! -s $PEMBLET_ERR ]] || fail "the start after the directory went said: $(cat "$PEMBLET_ERR")"
log "the notes directory removed: the failed save reported once; the next start is fine"

# --- A full disk: the old notes file stays whole while saves fail, which is
# reported once; once there is room again the next keystroke saves, and that
# is reported once too.

# full_disk WHAT REPEATS ROOM: a notes file of one note, "full disk " REPEATS
# times, on a tmpfs filled up but for ROOM KB.
full_disk() {
  local what=$1 repeats=$2 room=$3 disk=$TEST_TMP/disk-$1
  mount_tmpfs "$disk" 512k || return 1
  use_data_dir "$disk/notes"
  mkdir -m 0700 "$PEMBLET_DATA_DIR"
  one_note_file "$(printf 'full disk %.0s' $(seq "$repeats"))" >"$NOTES_FILE"
  cp "$NOTES_FILE" "$TEST_TMP/original"
  start_on_one_note
  ((room == 0)) || dd if=/dev/zero of="$disk/room" bs=1k count="$room" 2>/dev/null
  dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
  [[ ! -e $disk/room ]] || rm "$disk/room"
  expect_eq "$(df --output=avail -k "$disk" | tail -n 1 | tr -d ' ')" "$room" "free KB on the tmpfs ($what)"
  xdotool type --delay 20 "abc"
  wait_until file_contains "$PEMBLET_ERR" "cannot save notes to $NOTES_FILE: " ||
    fail "typing on a full disk ($what) reported no failed save: $(cat "$PEMBLET_ERR")"
  cmp -s "$NOTES_FILE" "$TEST_TMP/original" ||
    fail "the notes file changed on a full disk ($what): $(wc -c <"$NOTES_FILE") bytes"
  xdotool type --delay 20 "def"
  is_running "$PEMBLET_PID" || fail "the program ended on a full disk ($what)"
  cmp -s "$NOTES_FILE" "$TEST_TMP/original" ||
    fail "the notes file changed on a full disk ($what): $(wc -c <"$NOTES_FILE") bytes"
  rm "$disk/filler"
  xdotool type --delay 20 "g"
  wait_for_file_containing "$NOTES_FILE" 'full disk abcdefg"' "notes file after space came back ($what)"
  expect_lines 1 "cannot save notes to $NOTES_FILE: " "on a full disk ($what)"
  expect_lines 1 "saving notes to $NOTES_FILE works again" "once there was room again ($what)"
  expect_eq "$(grep -c '' "$PEMBLET_ERR")" 2 "lines on standard error on a full disk ($what: $(cat "$PEMBLET_ERR"))"
  grep -F "cannot save notes" "$PEMBLET_ERR" | grep -qi "space" ||
    fail "the failed save does not say the disk is full ($what): $(cat "$PEMBLET_ERR")"
  expect_eq "$(find "$PEMBLET_DATA_DIR" -name 'notes.json.*' | grep -c .)" 0 \
    "temporary files left by the failed saves ($what)"
  quit_and_expect_exit "a full disk freed ($what)"
  expect_notes '[n["text"][-17:] for n in notes]' "['full disk abcdefg']" "notes file after quitting ($what)"
  log "a full disk ($what): the old notes file kept, the failure and the recovery each reported once"
}

# A small file on a disk without a byte free: the first write of the save fails.
# A large one with room for part of it: the save fails half-way.
if full_disk small 10 0; then
  full_disk large 20000 64
else
  log "skipped the full disk: this user may not mount a tmpfs"
fi

# --- PEMBLET_DATA_DIR empty: the notes are kept in the current directory.
mkdir -p "$TEST_TMP/cwd-empty"
cd "$TEST_TMP/cwd-empty" || exit 1
use_data_dir ""
NOTES_FILE=$TEST_TMP/cwd-empty/notes.json
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note with PEMBLET_DATA_DIR empty"
xdotool type --delay 20 "here"
expect_notes '[n["text"] for n in notes]' "['here']" "notes file in the current directory"
hands_over "PEMBLET_DATA_DIR empty"
quit_and_expect_exit "PEMBLET_DATA_DIR empty"
[[ ! -s $PEMBLET_ERR ]] || fail "with PEMBLET_DATA_DIR empty the program said: $(cat "$PEMBLET_ERR")"
log "PEMBLET_DATA_DIR empty: the notes are in the current directory"

# --- PEMBLET_DATA_DIR relative: resolved against the current directory, and
# the directories made for it are private.
mkdir -p "$TEST_TMP/cwd-relative"
cd "$TEST_TMP/cwd-relative" || exit 1
use_data_dir "kept/notes"
NOTES_FILE=$TEST_TMP/cwd-relative/kept/notes/notes.json
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note with a relative PEMBLET_DATA_DIR"
xdotool type --delay 20 "relative"
expect_notes '[n["text"] for n in notes]' "['relative']" "notes file in the relative directory"
expect_eq "$(stat -c %a "$TEST_TMP/cwd-relative/kept") $(stat -c %a "$TEST_TMP/cwd-relative/kept/notes")" \
  "700 700" "modes of the directories made for a relative PEMBLET_DATA_DIR"
hands_over "a relative PEMBLET_DATA_DIR"
quit_and_expect_exit "a relative PEMBLET_DATA_DIR"
[[ ! -s $PEMBLET_ERR ]] || fail "with a relative PEMBLET_DATA_DIR the program said: $(cat "$PEMBLET_ERR")"
cd "$TEST_TMP" || exit 1
log "a relative PEMBLET_DATA_DIR: resolved against the current directory"

# --- A notes directory whose path is longer than a socket address holds:
# the program starts and saves, and a second start hands over; also when the
# socket cannot go to XDG_RUNTIME_DIR.
long=$TEST_TMP/long
for ((i = 0; ${#long} < 240; i++)); do long+=/directory-$i; done
use_data_dir "$long"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note in a ${#long}-character directory"
xdotool type --delay 20 "long"
expect_notes '[n["text"] for n in notes]' "['long']" "notes file in a ${#long}-character directory"
hands_over "a ${#long}-character notes directory"
quit_and_expect_exit "a ${#long}-character notes directory"
[[ ! -s $PEMBLET_ERR ]] || fail "in a ${#long}-character directory the program said: $(cat "$PEMBLET_ERR")"
log "a ${#long}-character notes directory: saved, and a second start handed over"

# Without XDG_RUNTIME_DIR the socket would go into the notes directory, where
# it does not fit, so it goes to /tmp/pemblet-UID. Run only where that is
# free or is this user's private directory, as the program demands.
fallback=/tmp/pemblet-$(id -u)
if [[ ! -e $fallback || ($(stat -c '%u %a %F' "$fallback") == "$(id -u) 700 directory" && ! -L $fallback) ]]; then
  use_data_dir "$long-2"
  runtime=$XDG_RUNTIME_DIR
  unset XDG_RUNTIME_DIR
  start_pemblet_apart
  note=$(wait_for_windows "$PEMBLET_PID" 1 30)
  expect_focus "$note" "the note in a long directory without XDG_RUNTIME_DIR"
  xdotool type --delay 20 "no runtime"
  expect_notes '[n["text"] for n in notes]' "['no runtime']" "notes file without XDG_RUNTIME_DIR"
  hands_over "a long notes directory without XDG_RUNTIME_DIR"
  quit_and_expect_exit "a long notes directory without XDG_RUNTIME_DIR"
  # Qt itself warns that it falls back to a runtime directory of its own.
  said=$(grep -v "^QStandardPaths: XDG_RUNTIME_DIR not set" "$PEMBLET_ERR" || true)
  [[ -z $said ]] || fail "without XDG_RUNTIME_DIR the program said: $said"
  export XDG_RUNTIME_DIR=$runtime
  log "a long notes directory without XDG_RUNTIME_DIR: a second start handed over"
else
  log "skipped the long notes directory without XDG_RUNTIME_DIR: $fallback is not a private directory of this user"
fi
log "ok"
