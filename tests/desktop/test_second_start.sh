# A second start while Pemblet runs on the same notes hands over and ends: a plain start makes the
# running one open a new note, a login start changes nothing, and one process stays. Both are
# answered before any Qt library is loaded; a start with other arguments hands over from the full
# program, and one with --rise-every says that the running one keeps its interval.
source "$(dirname "$0")/lib.sh"

start_desktop
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_active "$first" "first note"
xdotool type --delay 20 "keep me"
wait_for_file_containing "$NOTES_FILE" '"text":"keep me"' || fail "the typing was not saved"

# hand_over NAME WHAT ARGS...: a later start with ARGS, the dynamic loader's log
# of it in $TEST_TMP/NAME.libs.*; it must end with 0 and say nothing (but for one with
# --rise-every, which says that the running one keeps its interval).
hand_over() {
  local name=$1 what=$2 status=0
  shift 2
  LD_DEBUG=libs LD_DEBUG_OUTPUT=$TEST_TMP/$name.libs timeout 20 "$PEMBLET" "$@" </dev/null \
    >/dev/null 2>"$TEST_TMP/$name.err" || status=$?
  expect_eq "$status" 0 "exit status of $what"
  if [[ $* == *--rise-every* ]]; then
    expect_eq "$(grep -c '' "$TEST_TMP/$name.err")" 1 "lines said by $what ($(cat "$TEST_TMP/$name.err"))"
    grep -qF -- "--rise-every is taken only when Pemblet starts: the running Pemblet opened a note and keeps its interval" \
      "$TEST_TMP/$name.err" || fail "$what did not say the interval stays: $(cat "$TEST_TMP/$name.err")"
  else
    [[ ! -s $TEST_TMP/$name.err ]] || fail "$what said: $(cat "$TEST_TMP/$name.err")"
  fi
  ls "$TEST_TMP/$name.libs".* >/dev/null 2>&1 || fail "the dynamic loader logged nothing for $what"
}

# loaded_qt NAME: the libraries the dynamic loader logged for the start NAME name Qt.
loaded_qt() { cat "$TEST_TMP/$1.libs".* 2>/dev/null | grep -q 'libQt6'; }

hand_over second "the second start"
! loaded_qt second || fail "the second start loaded Qt before handing over"
wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "the running Pemblet opened no second note"
expect_notes 'len(notes)' 2 "notes in the file after the hand-over"
expect_notes 'notes[0]["text"]' "keep me" "the first note's text"

before=$(cat "$NOTES_FILE")
hand_over third "a second login start" --restore
! loaded_qt third || fail "the second login start loaded Qt before handing over"
# The running one answers once it has carried the request out, and a note it made would have
# been saved by then; the next start's note is the third (wait_for_windows counts exactly).
expect_eq "$(cat "$NOTES_FILE")" "$before" "notes file after a second login start"

# Arguments the launcher leaves to the full program: that one hands over the same way.
hand_over fourth "a second start with --rise-every" --rise-every 60
loaded_qt fourth || fail "the start with --rise-every did not go through the full program"
wait_for_windows "$PEMBLET_PID" 3 >/dev/null || fail "the start with --rise-every opened no note"
expect_notes 'len(notes)' 3 "notes in the file after the third hand-over"

# Only the first process is a Pemblet on these notes (other tests may run their own).
ours=0
for pid in $(pgrep -f -- "$PEMBLET" || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "PEMBLET_DATA_DIR=$PEMBLET_DATA_DIR" &&
    ours=$((ours + 1))
done
expect_eq "$ours" 1 "Pemblet processes on these notes"

# A start after the running one was killed takes over at once.
kill -KILL "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
start_pemblet
wait_for_windows "$PEMBLET_PID" 3 >/dev/null || fail "the start after a kill did not restore every note"
log "ok"
