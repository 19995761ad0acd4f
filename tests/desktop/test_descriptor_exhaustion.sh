# A running Pemblet whose descriptors run out under a flood of connections to its instance socket
# keeps that socket: once they are free again, a later start is handed over to it. A flood held
# open takes no more than a handful of its descriptors: a new note is saved meanwhile, and a
# SIGTERM ends it.
source "$(dirname "$0")/lib.sh"

command -v prlimit >/dev/null || fail "prlimit is missing (it comes with util-linux)"
start_desktop
start_pemblet
wait_for_windows "$PEMBLET_PID" 1 >/dev/null
socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'pemblet-*')
[[ -S $socket ]] || fail "no instance socket in $XDG_RUNTIME_DIR"

# Only a few descriptors left to the running one, then far more connections than that, held
# past the time the instance gives a connection to say its line, and all closed.
open=$(find "/proc/$PEMBLET_PID/fd" -mindepth 1 -maxdepth 1 | wc -l)
prlimit --pid "$PEMBLET_PID" --nofile=$((open + 8)): || fail "cannot lower the instance's limit"
python3 - "$socket" 300 <<'PY' || fail "the flood of connections failed"
import socket, sys, time
path, count = sys.argv[1], int(sys.argv[2])
held = []
for _ in range(count):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(path)
    except BlockingIOError:  # the queue is full
        s.close()
        continue
    except (ConnectionRefusedError, FileNotFoundError):  # nobody listens any more
        s.close()
        break
    held.append(s)
if len(held) <= 8:
    sys.exit("only %d connections were taken" % len(held))
time.sleep(3)
for s in held:
    s.close()
PY
grep -q 'Max open files *'$((open + 8)) "/proc/$PEMBLET_PID/limits" || fail "the limit did not hold"
is_running "$PEMBLET_PID" || fail "the running Pemblet ended"
[[ -S $socket ]] || fail "the running Pemblet removed its socket when its descriptors ran out"

status=0
timeout 20 "$PEMBLET" </dev/null >"$TEST_TMP/second.out" 2>"$TEST_TMP/second.err" || status=$?
expect_eq "$status" 0 "exit status of the start after the flood ($(cat "$TEST_TMP/second.err"))"
[[ ! -s $TEST_TMP/second.err ]] || fail "the start after the flood said: $(cat "$TEST_TMP/second.err")"
wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "the running Pemblet opened no second note"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"

# The limit of a small session, and far more connections than it, held open all along.
rm -rf "$PEMBLET_DATA_DIR"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_notes 'len(notes)' 1 "the first note"
socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'pemblet-*')
prlimit --pid "$PEMBLET_PID" --nofile=100:100 || fail "cannot lower the instance's limit"
held=$TEST_TMP/held
python3 - "$socket" 400 "$held" <<'PY' &
import socket, sys, time
path, count, told = sys.argv[1], int(sys.argv[2]), sys.argv[3]
held = []
for _ in range(count):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(path)
    except BlockingIOError:
        s.close()
        continue
    held.append(s)
with open(told, "w") as f:
    f.write("%d\n" % len(held))
time.sleep(60)
PY
_started_pids+=("$!")
wait_until test -s "$held" || fail "the flood did not start"
(($(<"$held") > 100)) || fail "only $(<"$held") connections were taken"
activate_window "$note" "the note during the flood"
xdotool key ctrl+n
wait_for_windows "$PEMBLET_PID" 2 >/dev/null || fail "Ctrl+N during the flood opened no note"
expect_notes 'len(notes)' 2 "the note made during the flood"
open=$(find "/proc/$PEMBLET_PID/fd" -mindepth 1 -maxdepth 1 | wc -l)
((open < 90)) || fail "the flood holds the instance's descriptors: $open open"
kill -TERM "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status at SIGTERM during the flood ($(cat "$PEMBLET_ERR"))"
log "ok"
