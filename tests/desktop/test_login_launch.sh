# A login launch (--restore) with nothing to restore shows no window and ends
# with status 0, leaving an empty list; with a saved note it goes on like a
# normal launch.
source "$(dirname "$0")/lib.sh"

start_desktop

# Every change of the window manager's client list, from now on: a note that
# comes on screen, however briefly, shows up here.
clients=$TEST_TMP/clients
_spawn "$clients" xprop -root -spy _NET_CLIENT_LIST
_clients_listed() { grep -q '_NET_CLIENT_LIST' "$clients"; }
wait_until _clients_listed || fail "xprop -spy reported no client list"

# no_window_shown WHAT: the client list never held a window.
no_window_shown() {
  if grep -q '0x' "$clients"; then
    fail "$1 showed a window; client lists: $(tr '\n' ' ' <"$clients")"
  fi
}

# login_launch_quits WHAT: a login launch ends by itself, showing nothing.
login_launch_quits() {
  start_pemblet --restore
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status of a login launch $1"
  no_window_shown "a login launch $1"
}

[[ ! -e $NOTES_FILE ]] || fail "the notes file exists before the first launch"
login_launch_quits "without a notes file"
expect_file "$NOTES_FILE" "[]" "notes file left by a login launch without one"

write_notes_file "[]"
login_launch_quits "with an empty list"
expect_file "$NOTES_FILE" "[]" "notes file after a login launch with an empty list"

# Spaced out, unlike what the program writes, so that a save would show.
saved='[ { "id": "5A1C2E3B-7D4F-4A60-9B81-C2D3E4F50617", "text": "dentist at 3", "frame": "{{300, 400}, {250, 200}}" } ]'
write_notes_file "$saved"
start_pemblet --restore
note=$(wait_for_windows "$PEMBLET_PID" 1)
# Origin 300, 400 from the bottom left of the 900 high screen.
expect_geometry "$note" "300 300 250 200" "note restored by a login launch"
expect_active "$note" "note restored by a login launch"
expect_focus "$note" "note restored by a login launch"
expect_file "$NOTES_FILE" "$saved" "notes file after a login launch restored it"
# It keeps running and takes edits.
xdotool key ctrl+End
xdotool type --delay 30 "pm"
expect_notes '[n["text"] for n in notes]' "['dentist at 3pm']" "notes file after typing"
is_running "$PEMBLET_PID" || fail "a login launch with a saved note exited"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(notes_query '[(n["id"], n["text"], n["frame"]) for n in notes]')" \
  "[('5A1C2E3B-7D4F-4A60-9B81-C2D3E4F50617', 'dentist at 3pm', '{{300, 400}, {250, 200}}')]" \
  "notes file after quitting a login launch"
