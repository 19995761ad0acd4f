# Under a window manager that flags each note it refuses to bring to the front as demanding
# attention, as mutter does, a rise takes off every flag it caused before it is over: a note is
# never left flagged until the next rise, nor at the end, and the focus stays where it was. Judged
# from the changes the X server records, in its order: each rise begins by making the note
# transparent (a compositor runs, so that the program sets the opacity at all), before the window
# manager hears of it; between two such beginnings, the note's last state holds no flag.
source "$(dirname "$0")/lib.sh"

start_desktop flagging
start_compositor
start_pemblet_apart --rise-every 4
note=$(wait_for_windows "$PEMBLET_PID" 1)
start_xterm -geometry 240x70+0+0 -bg black
xterm=$(wait_for_windows "$XTERM_PID" 1)
expect_active "$xterm" "terminal over the note"
start_property_log "$note"

rises() { grep -cE "^[0-9]+ $note opacity 0\.0+$" "$PROPERTY_LOG" || true; }
wait_until -t 40 eval '(($(rises) >= 3))' || fail "fewer than three rises came: $(rises)"
verdict=$(awk -v w="$note" '
  $2 == w && $3 == "opacity" && $4 + 0 == 0 {
    rises++
    opaque = 0
    if (rises >= 2 && flagged) { printf "the note was left flagged from rise %d to rise %d\n", rises - 1, rises; exit }
  }
  $2 == w && $3 == "opacity" && $4 + 0 == 1 { opaque = 1 }
  $2 == w && $3 == "state" && opaque {
    printf "rise %d reached the note before it was made transparent: the note stood opaque in front\n", rises + 1; exit
  }
  $2 == w && $3 == "state" && $4 != "?" {
    flagged = $4 ~ /DEMANDS_ATTENTION/
    if (flagged) flags++
  }
  END { if (!flags) print "no rise was refused with a flag: the window manager did not do its part" }
' "$PROPERTY_LOG")
[[ -z $verdict ]] || fail "$verdict; recorded: $(grep -E "^[0-9]+ $note (state|opacity 0\.0+$)" "$PROPERTY_LOG" | tr '\n' ';')"
log "states of the note recorded: $(grep -cE "^[0-9]+ $note state" "$PROPERTY_LOG"), flagged: $(grep -cE "^[0-9]+ $note state .*DEMANDS_ATTENTION" "$PROPERTY_LOG")"
unflagged() { [[ $(xprop -id "$note" _NET_WM_STATE 2>/dev/null) != *DEMANDS_ATTENTION* ]]; }
wait_until unflagged || fail "the note is left demanding attention"
expect_eq "$(active_window)" "$xterm" "active window after the rises"
is_running "$PEMBLET_PID" || fail "pemblet exited"
log "ok"
