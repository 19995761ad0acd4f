# A disk that does not answer (a write held for ever) does not hold quitting up: the notes go from
# the screen at once and the program goes on hearing signals and later starts; a second
# termination signal, or the quit's own patience, ends it with one line that says what the notes
# file may lack, and leaves neither its lock nor its socket behind.
source "$(dirname "$0")/lib.sh"

start_desktop
use_slow_disk

# start_held: the program with its every write held from its first note on (the lock's own
# fsync at the start goes through), a note typed into.
start_held() {
  rm -rf "$PEMBLET_DATA_DIR"
  touch "$gate"
  LD_PRELOAD=$shim SLOWSYNC_GATE=$gate start_pemblet_apart
  note=$(wait_for_windows "$PEMBLET_PID" 1)
  expect_focus "$note" "the new note"
  expect_notes '[n["text"] for n in notes]' "['']" "the new note saved"
  rm "$gate"
  xdotool type --delay 30 "abc"
  wait_until title_is "$note" abc || fail "the note did not take the typing"
}

# ended_saying WHY: the program ended at once with status 1 and one line naming the notes file and
# WHY, its lock and socket gone.
ended_saying() {
  wait_for_exit "$PEMBLET_PID" 5
  expect_eq "$EXIT_STATUS" 1 "exit status after $1"
  grep -F "$NOTES_FILE" "$PEMBLET_ERR" | grep -qF "$1" ||
    fail "the program did not say it ended as $1: $(cat "$PEMBLET_ERR")"
  for lock in $(lock_files); do
    [[ ! -e $lock ]] || fail "the lock $lock was left after $1"
  done
  [[ -z $(find "$XDG_RUNTIME_DIR" -type s) ]] || fail "the socket was left after $1"
}

# notes_hidden WHAT: the notes went from the screen while the program still runs.
_hidden() { [[ -z $(windows_of "$PEMBLET_PID") ]]; }
notes_hidden() {
  wait_until _hidden || fail "$1 left the notes on screen"
  is_running "$PEMBLET_PID" || fail "the program ended at $1 while its write was held"
}

# Told twice: the first hides the notes, the second ends.
start_held
kill -TERM "$PEMBLET_PID"
notes_hidden SIGTERM
kill -INT "$PEMBLET_PID"
ended_saying "told again to end"

# Ctrl+Q hides the notes at once, and the program ends once the quit's patience is over; a later
# start meanwhile hears that it is quitting, waits for it to end, and then starts on its own.
start_held
xdotool key ctrl+q
notes_hidden Ctrl+Q
first=$PEMBLET_PID
first_err=$PEMBLET_ERR
start_pemblet_apart
wait_for_exit "$first" 20
expect_eq "$EXIT_STATUS" 1 "exit status once the quit's patience ran out"
grep -F "$NOTES_FILE" "$first_err" | grep -qF "did not finish writing within 10 seconds" ||
  fail "the program did not say why it ended: $(cat "$first_err")"
wait_for_windows "$PEMBLET_PID" 1 20 >/dev/null
grep -qF "was quitting" "$PEMBLET_ERR" ||
  fail "the later start did not say what it waited for: $(cat "$PEMBLET_ERR")"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status of the later start"
