# A start that cannot go on says why in a message box as well as on standard error, as whoever
# started Pemblet from a menu sees no terminal: a notes directory it refuses, notes held by a
# Pemblet that does not answer. A login start with no notes to restore tells nobody on screen.
source "$(dirname "$0")/lib.sh"

start_desktop

# A directory open to all: refused. A login start without notes there says it on standard error
# alone, at once; with notes there, on screen as well.
refused=$TEST_TMP/refused
mkdir -m 0700 "$refused"
chmod 0777 "$refused"
export PEMBLET_DATA_DIR=$refused
start_pemblet_apart --restore
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 1 "exit status of a login start on a refused directory without notes"
[[ -z $(windows_of "$PEMBLET_PID") ]] || fail "a login start without notes showed a window"
grep -qF "will not keep notes in $refused" "$PEMBLET_ERR" ||
  fail "a login start on a refused directory did not say so: $(cat "$PEMBLET_ERR")"

printf '[]' >"$refused/notes.json"
start_pemblet_apart --restore
answer_start_problem "$PEMBLET_PID" "a login start on a refused directory with notes"
expect_eq "$(grep -c '' "$PEMBLET_ERR")" 1 "lines said by the login start with notes ($(cat "$PEMBLET_ERR"))"
grep -qF "will not keep notes in $refused" "$PEMBLET_ERR" ||
  fail "the login start with notes did not say so on standard error: $(cat "$PEMBLET_ERR")"

# Notes held by a Pemblet that is stopped: a later start waits for its answer in vain, then says
# which process holds them and what to do.
export PEMBLET_DATA_DIR=$TEST_TMP/notes
start_pemblet_apart
holder=$PEMBLET_PID
wait_for_windows "$holder" 1 >/dev/null
kill -STOP "$holder"
start_pemblet_apart
answer_start_problem "$PEMBLET_PID" "a start on notes held by a stopped Pemblet"
grep -F "held by process $holder" "$PEMBLET_ERR" | grep -qF "remove $(lock_files | head -n 1)" ||
  fail "the start did not say what holds the notes: $(cat "$PEMBLET_ERR")"
kill -CONT "$holder"
kill -TERM "$holder"
wait_for_exit "$holder"
expect_eq "$EXIT_STATUS" 0 "exit status of the Pemblet that was stopped"
log "ok"
