# Two starts at the same moment on the same notes: one of them runs, the other
# hands a reopen over to it and ends, so exactly two notes open and one
# process stays; none is left once it quits. A start after the running one
# was killed takes its place at once, even when two such starts race.
source "$(dirname "$0")/lib.sh"

ROUNDS=${CONCURRENT_ROUNDS:-20}

start_desktop

# race_starts: starts two programs that are held back until the same moment,
# their pids in RACER_PIDS and their standard error in RACER_ERRS.
race_starts() {
  local gate=$TEST_TMP/gate gate_fd i
  rm -f "$gate"
  mkfifo "$gate"
  # Held open for writing (read-write, so that opening does not wait), so
  # that each racer's read waits for its line instead of ending at once.
  exec {gate_fd}<>"$gate"
  RACER_PIDS=()
  RACER_ERRS=()
  for i in 1 2; do
    _pemblet_runs=$((_pemblet_runs + 1))
    RACER_ERRS+=("$TEST_TMP/pemblet.$_pemblet_runs.err.log")
    # The shell reads its line byte by byte, so each racer takes one, and
    # then becomes the program, so the pid is the program's.
    bash -c 'read -r _ <"$1"; exec "$2"' gate "$gate" "$PEMBLET" \
      </dev/null >"$TEST_TMP/pemblet.$_pemblet_runs.log" 2>"${RACER_ERRS[i - 1]}" &
    _started_pids+=("$!")
    RACER_PIDS+=("$!")
  done
  wait_until _at_gate "$gate" "${RACER_PIDS[@]}" || fail "the racers did not reach the gate"
  printf '\n\n' >&"$gate_fd"
  exec {gate_fd}>&-
}

# _at_gate GATE PID...: every PID reads from GATE.
_at_gate() {
  local gate pid
  gate=$(realpath "$1")
  shift
  for pid in "$@"; do
    [[ $(readlink "/proc/$pid/fd/0" 2>/dev/null) == "$gate" ]] || return 1
  done
}

# ours: the Pemblet processes on these notes (other tests may run their own).
ours() {
  local pid
  for pid in $(pgrep -x pemblet || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "PEMBLET_DATA_DIR=$PEMBLET_DATA_DIR" &&
      echo "$pid"
  done
  return 0
}

# one_remains WHAT: of the two racers one ended with status 0, in silence,
# and the other runs; sets PEMBLET_PID and PEMBLET_ERR to the one that runs.
one_remains() {
  local i ended=() running=()
  wait_until _one_ended || fail "$1: neither start ended; pids ${RACER_PIDS[*]}"
  for i in 0 1; do
    if is_running "${RACER_PIDS[i]}"; then running+=("$i"); else ended+=("$i"); fi
  done
  expect_eq "${#running[@]} ${#ended[@]}" "1 1" "$1: starts running and ended"
  wait_for_exit "${RACER_PIDS[ended[0]]}"
  expect_eq "$EXIT_STATUS" 0 "$1: exit status of the start that handed over"
  [[ ! -s ${RACER_ERRS[ended[0]]} ]] ||
    fail "$1: the start that handed over said: $(cat "${RACER_ERRS[ended[0]]}")"
  PEMBLET_PID=${RACER_PIDS[running[0]]}
  PEMBLET_ERR=${RACER_ERRS[running[0]]}
}
_one_ended() { is_gone "${RACER_PIDS[0]}" || is_gone "${RACER_PIDS[1]}"; }

for ((round = 1; round <= ROUNDS; round++)); do
  export PEMBLET_DATA_DIR=$TEST_TMP/notes-$round
  NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
  race_starts
  one_remains "round $round"
  # No notes file: the one that runs opens a note, the reopen a second one.
  wait_for_windows "$PEMBLET_PID" 2 30 >/dev/null || fail "round $round: the running start shows no two notes"
  expect_notes 'len(notes)' 2 "round $round: notes in the file"
  expect_notes 'len({n["id"] for n in notes})' 2 "round $round: different ids"
  expect_eq "$(ours)" "$PEMBLET_PID" "round $round: Pemblet processes on these notes"
  # The later start ended only once the running one had carried its request out, so a third
  # note, wrongly opened, would already be in the file counted above.
  expect_eq "$(windows_of "$PEMBLET_PID" | grep -c .)" 2 "round $round: windows of the running start"
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID" 30
  expect_eq "$EXIT_STATUS" 0 "round $round: exit status after Ctrl+Q"
  [[ ! -s $PEMBLET_ERR ]] || fail "round $round: the running start said: $(cat "$PEMBLET_ERR")"
  expect_eq "$(ours)" "" "round $round: Pemblet processes left after Ctrl+Q"
  expect_notes 'len(notes)' 2 "round $round: notes after Ctrl+Q"
done
log "$ROUNDS rounds of two starts at once: one ran, one handed over"

# A start after the running one was killed takes over at once: the lock of a
# dead process is taken, not waited for.
export PEMBLET_DATA_DIR=$TEST_TMP/killed
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the first note"
xdotool type --delay 20 "survive"
expect_notes '[n["text"] for n in notes]' "['survive']" "notes file before the kill"
kill -KILL "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
for lock in $(lock_files); do
  [[ -e $lock ]] || fail "the killed program left no lock file at $lock to recover"
done
started=$EPOCHREALTIME
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
log "the start after the kill showed its note after $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
expect_focus "$note" "the note restored after the kill"
expect_notes '[n["text"] for n in notes]' "['survive']" "notes file after the start that followed the kill"
[[ ! -s $PEMBLET_ERR ]] || fail "the start after the kill said: $(cat "$PEMBLET_ERR")"

# Killed again, and two starts race for the dead one's lock: one takes it and
# restores the note, the other hands over a reopen.
kill -KILL "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
race_starts
one_remains "two starts after a kill"
wait_for_windows "$PEMBLET_PID" 2 30 >/dev/null || fail "two starts after a kill: no two notes"
expect_notes '[n["text"] for n in notes]' "['survive', '']" "notes after two starts that followed a kill"
[[ ! -s $PEMBLET_ERR ]] || fail "two starts after a kill: the running one said: $(cat "$PEMBLET_ERR")"
expect_eq "$(ours)" "$PEMBLET_PID" "Pemblet processes after two starts that followed a kill"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(ours)" "" "Pemblet processes left at the end"
log "ok"
