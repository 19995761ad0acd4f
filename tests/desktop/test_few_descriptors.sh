# A start that inherits descriptors up to near its limit: wherever the shortage strikes (the
# notes file, the lock, Qt, GLib, the X connection), a good notes file is neither set aside nor
# replaced, and the process ends: at once with one line that names the notes file, or, with enough
# left to run, at a SIGTERM.
source "$(dirname "$0")/lib.sh"

start_desktop
write_notes_file '[{"id":"K1","text":"keep me","frame":"{{100, 100}, {240, 220}}"}]'
cp "$NOTES_FILE" "$TEST_TMP/original"
# The usual soft limit, or the hard one where that is lower.
limit=$(ulimit -Hn)
if [[ $limit == unlimited ]] || ((limit > 1024)); then limit=1024; fi

# start_crowded SPARE: the program under a limit of $limit descriptors, all but SPARE of them held
# open (without close-on-exec) by the shell that then becomes the program.
start_crowded() {
  _pemblet_runs=$((_pemblet_runs + 1))
  PEMBLET_LOG=$TEST_TMP/pemblet.$_pemblet_runs.log
  _spawn "$PEMBLET_LOG" bash -c '
    ulimit -n "$1" || exit 97
    for ((fd = 3; fd < $1 - $2; fd++)); do eval "exec $fd</dev/null" || exit 98; done
    exec "$3"' crowded "$limit" "$1" "$PEMBLET"
  PEMBLET_PID=$!
}

_ended_or_shown() { is_gone "$1" || [[ -n $(windows_of "$1") ]]; }

# With none free the dynamic loader cannot load the program at all.
for spare in 1 2 3 4 5 6 8 10 12 16 20 24 32 48 63 64 80 128; do
  start_crowded "$spare"
  wait_until -t 30 _ended_or_shown "$PEMBLET_PID" ||
    fail "$spare free: neither ended nor showed a note: $(cat "$PEMBLET_LOG")"
  if is_gone "$PEMBLET_PID"; then
    wait_for_exit "$PEMBLET_PID"
    expect_eq "$EXIT_STATUS" 1 "exit status with $spare descriptors free ($(cat "$PEMBLET_LOG"))"
    expect_eq "$(grep -c . "$PEMBLET_LOG")" 1 "lines said with $spare free ($(cat "$PEMBLET_LOG"))"
    grep -qF "$NOTES_FILE" "$PEMBLET_LOG" ||
      fail "$spare free: the line names no notes file: $(cat "$PEMBLET_LOG")"
    cmp -s "$NOTES_FILE" "$TEST_TMP/original" ||
      fail "$spare free: the notes file changed: '$(cat "$NOTES_FILE" 2>/dev/null)'"
  else
    # Running: it shows the saved note, and a SIGTERM ends it through the normal quit.
    wait_for_windows "$PEMBLET_PID" 1 >/dev/null
    kill -TERM "$PEMBLET_PID"
    wait_for_exit "$PEMBLET_PID" 10
    expect_eq "$EXIT_STATUS" 0 "exit status at SIGTERM with $spare free"
    expect_notes '[n["text"] for n in notes]' "['keep me']" "notes after a run with $spare free"
  fi
  unreadable=$(find "$PEMBLET_DATA_DIR" -name 'notes.json.unreadable-*')
  [[ -z $unreadable ]] || fail "$spare free: the notes file was set aside as $unreadable"
  log "$spare free: $(if ((EXIT_STATUS == 0)); then echo ran; else head -c 60 "$PEMBLET_LOG"; fi)"
done
log "ok"
