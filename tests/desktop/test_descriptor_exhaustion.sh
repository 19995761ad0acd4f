# A running Pemblet whose descriptors run out under a flood of connections to its instance socket
# keeps that socket: once they are free again, a later start is handed over to it.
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
log "ok"
