# Under a window manager that honours the pager's restack but handles every request 1.5 s late, as
# one starved of the processor on a busy machine does, a rise brings the buried note in front with
# that first means: it waits for the window manager's answer before it judges, sends no other
# means (which could flag the note or take it elsewhere) and does not warn that the window
# manager refuses. It once judged the means refused after 0.8 s and went through all the others.
source "$(dirname "$0")/lib.sh"

start_desktop late
start_notes 1 --rise-every 3
note=${NOTES[0]}
start_xterm -geometry 240x70+0+0 -bg black
xterm=$(wait_for_windows "$XTERM_PID" 1)
wait_until shows_at_centre "$note" '#000000' || fail "the terminal does not cover the note"

# The first rise that found the note buried, once it has come to a verdict.
_judged() { raise_attempts | grep -qE ' (worked|was refused) within '; }
wait_until -t 30 _judged || fail "no rise came to a verdict: $(raise_attempts | tr '\n' ';')"
wait_until shows_at_centre "$note" "$NOTE_COLOUR" || fail "the note is not in front after the rise"
log "the rises: $(raise_attempts | tr '\n' ';')"
expect_every_means_worked
expect_eq "$(raise_attempts | grep -c '^pemblet.raise: sending ')" 1 "means sent"
expect_eq "$(active_window)" "$xterm" "active window after the rise"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
