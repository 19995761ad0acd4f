# Under a window manager that obeys no restack request, the notes cannot rise: the first rise that
# finds them buried says so once on standard error, naming the window manager, and the rises take
# neither the focus nor leave a note demanding attention.
source "$(dirname "$0")/lib.sh"

start_desktop stubborn
start_pemblet_apart --rise-every 2
note=$(wait_for_windows "$PEMBLET_PID" 1)
read -r x y w h < <(window_geometry "$note")
start_xterm -geometry 240x70+0+0 -bg black
xterm=$(wait_for_windows "$XTERM_PID" 1)
expect_active "$xterm" "terminal over the note"
wait_until eval '[[ $(pixel_at $((x + w / 2)) $((y + h / 2))) == "#000000" ]]' ||
  fail "the terminal does not cover the note"

said() { grep -c 'refuses to bring the notes to the front' "$PEMBLET_ERR" || true; }
wait_until -t 10 eval '(($(said) > 0))' || fail "no rise said anything; it said '$(cat "$PEMBLET_ERR")'"
grep -q '"Stubborn"' "$PEMBLET_ERR" || fail "the warning does not name the window manager: $(cat "$PEMBLET_ERR")"
sleep 5 # two more rises
expect_eq "$(said)" 1 "warnings after three rises"
expect_eq "$(active_window)" "$xterm" "active window after the rises"
expect_eq "$(pixel_at $((x + w / 2)) $((y + h / 2)))" "#000000" "the note's centre: still covered"
state=$(xprop -id "$note" _NET_WM_STATE 2>/dev/null || true)
[[ $state != *DEMANDS_ATTENTION* ]] || fail "the note is left demanding attention: $state"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
