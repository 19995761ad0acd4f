# A start that cannot go on says why in a message box as well as on standard error, as whoever
# started Pemblet from a menu sees no terminal: a notes directory it refuses, notes held by a
# Pemblet that does not answer, a notes file on a share that keeps timing out. A login start with
# no notes to restore tells nobody on screen.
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

# A share that does not answer (every open of notes.json times out): the start tries a few times,
# then ends on screen, the file left where it is, not set aside. One timeout alone costs nothing.
: "${FAILOPEN:?set FAILOPEN to the failing-open library}"
share=$TEST_TMP/share
mkdir -m 0700 "$share"
cp "$FAILOPEN" "$TEST_TMP/failopen.so"
notes='[{"id":"A","text":"on the share","frame":"{{300, 300}, {240, 220}}"}]'
printf '%s' "$notes" >"$share/notes.json"
export PEMBLET_DATA_DIR=$share FAILOPEN_NAME=notes.json FAILOPEN_ERRNO=110
LD_PRELOAD=$TEST_TMP/failopen.so FAILOPEN_TIMES=-1 start_pemblet_apart
answer_start_problem "$PEMBLET_PID" "a start whose notes file keeps timing out"
grep -qF "cannot read $share/notes.json (Connection timed out); it is left as it is" "$PEMBLET_ERR" ||
  fail "the start did not say why it ended: $(cat "$PEMBLET_ERR")"
expect_eq "$(cat "$share/notes.json")" "$notes" "the notes file after the start that timed out"
expect_eq "$(ls "$share")" "notes.json" "the share's files after the start that timed out"
LD_PRELOAD=$TEST_TMP/failopen.so FAILOPEN_TIMES=1 start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1) || fail "no note after a single timeout"
wait_until title_is "$note" "on the share" || fail "the note opened is not the saved one"
[[ -z $(find "$share" -name 'notes.json.*') ]] || fail "a file was set aside: $(ls -a "$share")"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after a single timeout"
log "ok"
