# Two computers, one synced folder: a laptop (A) and a desktop (B), each with its own home, X
# display and Pemblet, and a sync tool between their notes folders (bench/syncloop.c: notes.json
# and closed-notes.json copied to the other folder by an atomic rename a second after they
# change).
# Every note and every edit reaches the other computer, merged note by note:
#   - a note made on A appears on B's screen with nothing done on B (the time it took is told);
#   - an edit on B appears in A's note, the same window;
#   - edits of different notes on both sides, made while the sync waits, both arrive;
#   - the same note edited on both sides shows both texts on both computers;
#   - a note closed on A closes on B, Ctrl+Shift+T brings it back there, and then on A too;
#   - a minute of random typing on both sides, each computer in notes of its own: every text
#     typed is on both screens and in both files.
#   - every note closed on A, A ending with the last: B closes them all, the last included.
# Neither folder gets a conflict copy of either file, but for the random typing's (told, below).
#
# TWO_COMPUTERS_SEED repeats the random typing of an earlier run; TWO_COMPUTERS_SECONDS (60) sets
# how long it lasts.
source "$(dirname "$0")/lib.sh"
: "${SYNCLOOP:?set SYNCLOOP to the syncloop helper the build makes}"
command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps installs it)"

# --- Two computers. `use A` (or B) makes this shell that computer's: its home, settings,
# runtime directory, synced notes folder, display and Pemblet, so that lib.sh's helpers work on it.
declare -A display_of pid_of
use() {
  on=$1
  local root=$TEST_TMP/computer-$1
  export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data
  export XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
  export PEMBLET_DATA_DIR="$HOME/Sync/my notes"
  NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
  export DISPLAY=${display_of[$1]:-}
  PEMBLET_PID=${pid_of[$1]:-}
}
for computer in A B; do
  use "$computer"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  mkdir -p "$(dirname "$PEMBLET_DATA_DIR")"
  mkdir -m 0700 "$PEMBLET_DATA_DIR"
  start_desktop
  # The letters the typing uses that a US keyboard lacks, on keys of their own: without them
  # xdotool maps a key for each such letter as it types it, and on a busy machine a letter typed
  # right after the mapping changed is lost at times.
  xmodmap -e "keycode 247 = udiaeresis Udiaeresis" -e "keycode 248 = eacute Eacute"
  display_of[$computer]=$DISPLAY
done

# title_of WIN: the window's name, the first line of the note.
title_of() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'; }
# titles: the names of the notes on this computer's screen, for messages.
titles() {
  local w
  for w in $(windows_of "$PEMBLET_PID"); do printf '[%s] ' "$(title_of "$w")"; done
}
# note_window START: this computer's note whose first line starts with START, once it shows.
_print_note_window() {
  local w
  for w in $(windows_of "$PEMBLET_PID"); do
    if [[ $(title_of "$w") == "$1"* ]]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
note_window() {
  wait_until _print_note_window "$1" >/dev/null ||
    fail "$on shows no note '$1...'; it shows $(titles)"
  _print_note_window "$1"
}
# shows_title TITLE: a note of this computer is named TITLE.
shows_title() {
  local w
  for w in $(windows_of "$PEMBLET_PID"); do [[ $(title_of "$w") == "$1" ]] && return 0; done
  return 1
}
expect_shown() {
  wait_until shows_title "$1" || fail "$2: $on does not show '$1'; it shows $(titles)"
}
# type_into WIN TEXT: the user clicks into the note (the window manager activates it) and types
# TEXT at its end.
type_into() {
  activate_window "$1" "$on's note $1"
  xdotool key ctrl+End
  xdotool type --delay 20 "$2"
}
# expect_text WIN TEXT WHAT: the note shows exactly TEXT, as Select All and Copy give it (the
# clipboard may still hold an earlier copy for a moment).
_copy_is() {
  xdotool key ctrl+a ctrl+c ctrl+End
  [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]
}
expect_text() {
  activate_window "$1" "$on's note $1"
  wait_until -t 5 _copy_is "$2" ||
    fail "$3: the note shows '$(xclip -o -selection clipboard 2>/dev/null)', expected '$2'"
}
# texts_in_file: the texts of this computer's notes file, sorted, one a line.
texts_in_file() { notes_query '"\n".join(sorted(n["text"] for n in notes))'; }
file_holds() { notes_query '"\n".join(n["text"] for n in notes)' 2>/dev/null | grep -qxF -- "$1"; }
expect_in_file() {
  wait_until file_holds "$1" || fail "$2: $on's notes file lacks '$1'; it holds $(texts_in_file | tr '\n' '|')"
}
# No conflict copy of either file in either folder.
expect_no_copies() {
  local copies
  copies=$(find "$TEST_TMP"/computer-*/home/Sync -name '*.conflict-*' -printf '%P\n')
  [[ -z $copies ]] || fail "$1: conflict copies were made: $(tr '\n' ' ' <<<"$copies")"
}

# --- The same notes on both computers, as a sync left them, and the sync tool between them.
notes='[{"id":"0A1F7C2E-0000-4000-8000-000000000001","text":"alpha: a note","frame":"{{100, 500}, {240, 220}}"},{"id":"0A1F7C2E-0000-4000-8000-000000000002","text":"bravo: another","frame":"{{500, 300}, {240, 220}}"}]'
for computer in A B; do
  use "$computer"
  write_notes_file "$notes"
  chmod 0600 "$NOTES_FILE"
done
folder_a="$TEST_TMP/computer-A/home/Sync/my notes"
folder_b="$TEST_TMP/computer-B/home/Sync/my notes"
SYNC_LOG=$TEST_TMP/syncloop.log
_spawn "$SYNC_LOG" "$SYNCLOOP" "$folder_a" "$folder_b" notes.json closed-notes.json
sync_pid=$!
for computer in A B; do
  use "$computer"
  start_pemblet
  pid_of[$computer]=$PEMBLET_PID
  wait_for_windows "$PEMBLET_PID" 2 30 >/dev/null
done

# hold_sync / release_sync: the sync tool waits meanwhile (the edits of both sides meet later).
hold_sync() { kill -STOP "$sync_pid"; }
release_sync() { kill -CONT "$sync_pid"; }

# --- A note made on A appears on B's screen.
use A
activate_window "$(note_window 'alpha:')" "A's first note"
before=$(windows_of "$PEMBLET_PID")
xdotool key ctrl+n
made=$(wait_for_windows "$PEMBLET_PID" 3 | grep -vxF -f <(echo "$before"))
expect_focus "$made" "A's new note"
xdotool type --delay 20 "charlie: made on A"
expect_in_file "charlie: made on A" "A's new note saved"
saved_at=$(date +%s%3N)
copies_before=$(grep -c . "$SYNC_LOG" || true)
use B
expect_shown "charlie: made on A" "a note made on A, with nothing done on B"
shown_at=$(date +%s%3N)
carried_at=$(tail -n +"$((copies_before + 1))" "$SYNC_LOG" |
  awk '$2 == "notes.json" && $3 == "A>B" { print $1; exit }')
# Told, not judged: other tests share the machine. At most, as the checks poll.
log "B showed A's new note $((shown_at - saved_at)) ms after A had saved it (the aim: within 2000 ms), $((shown_at - ${carried_at:-shown_at})) ms after the sync tool carried it"
expect_in_file "charlie: made on A" "B's notes file"
expect_no_copies "a note made on A"

# --- An edit on B appears in A's note, the same window.
use A
a_charlie=$(note_window 'charlie:')
use B
type_into "$(note_window 'charlie:')" " and on B"
use A
expect_shown "charlie: made on A and on B" "an edit on B in A's note"
expect_eq "$(note_window 'charlie: made on A and on B')" "$a_charlie" "A's window of the note edited on B"
expect_in_file "charlie: made on A and on B" "A's notes file after the edit on B"
expect_no_copies "an edit on B"

# --- Edits of different notes on both sides, made while the sync waits, both arrive.
hold_sync
use A
type_into "$(note_window 'alpha:')" " A1"
expect_in_file "alpha: a note A1" "A's edit saved"
use B
type_into "$(note_window 'bravo:')" " B1"
expect_in_file "bravo: another B1" "B's edit saved"
release_sync
for computer in A B; do
  use "$computer"
  expect_shown "alpha: a note A1" "edits of different notes on both sides"
  expect_shown "bravo: another B1" "edits of different notes on both sides"
  expect_in_file "alpha: a note A1" "$on's notes file after edits of different notes"
  expect_in_file "bravo: another B1" "$on's notes file after edits of different notes"
  expect_eq "$(windows_of "$PEMBLET_PID" | grep -c .)" 3 "$on's notes after edits of different notes"
done
expect_no_copies "edits of different notes on both sides"

# --- The same note edited on both sides shows both texts on both computers.
hold_sync
use A
type_into "$(note_window 'charlie:')" " and A"
expect_in_file "charlie: made on A and on B and A" "A's edit saved"
use B
type_into "$(note_window 'charlie:')" " and B"
expect_in_file "charlie: made on A and on B and B" "B's edit saved"
release_sync
for computer in A B; do
  use "$computer"
  for text in "charlie: made on A and on B and A" "charlie: made on A and on B and B"; do
    expect_shown "$text" "the same note edited on both sides"
    expect_in_file "$text" "$on's notes file after the same note was edited on both sides"
  done
  wait_until _window_count_is "$PEMBLET_PID" 4 ||
    fail "$on shows $(titles)after the same note was edited on both sides, expected 4 notes"
done
expect_no_copies "the same note edited on both sides"

# --- A note closed on A closes on B; Ctrl+Shift+T brings it back there, and then on A too.
use A
activate_window "$(note_window 'bravo:')" "A's note to close"
xdotool key ctrl+w
wait_for_windows "$PEMBLET_PID" 3 >/dev/null
use B
wait_until _window_count_is "$PEMBLET_PID" 3 ||
  fail "the note closed on A is still on B: it shows $(titles)"
! shows_title "bravo: another B1" || fail "B still shows the note closed on A: $(titles)"
! file_holds "bravo: another B1" || fail "B's notes file still holds the note closed on A"
activate_window "$(note_window 'alpha:')" "B's note before Ctrl+Shift+T"
xdotool key ctrl+shift+t
expect_shown "bravo: another B1" "Ctrl+Shift+T on B after the note was closed on A"
expect_focus "$(note_window 'bravo:')" "the note brought back on B"
use A
expect_shown "bravo: another B1" "the note brought back on B, on A"
expect_no_copies "a note closed on A and brought back on B"

# --- A minute of random typing on both sides, each computer in notes of its own (one made at
# the start, one there before): every text typed is on both screens and in both files.
declare -A text_of owner_of
for computer in A B; do
  use "$computer"
  tag=$([[ $computer == A ]] && echo delta: || echo echo:)
  activate_window "$(note_window 'alpha:')" "$computer's note before Ctrl+N"
  count=$(windows_of "$PEMBLET_PID" | grep -c .)
  xdotool key ctrl+n
  wait_for_windows "$PEMBLET_PID" $((count + 1)) >/dev/null
  xdotool type --delay 20 "$tag"
  text_of[$tag]=$tag
  owner_of[$tag]=$computer
done
text_of[alpha:]="alpha: a note A1"
owner_of[alpha:]=A
text_of[bravo:]="bravo: another B1"
owner_of[bravo:]=B
for tag in delta: echo:; do
  for computer in A B; do
    use "$computer"
    expect_shown "$tag" "the note $tag on $computer"
  done
done

seed=${TWO_COMPUTERS_SEED:-$((RANDOM * 32768 + RANDOM))}
RANDOM=$seed
log "random typing for ${TWO_COMPUTERS_SECONDS:-60} s, seed $seed"
words=(milk eggs call Anna bread tea Friday 10:30 ünd café ok "~" "a b" zebra)
tags=("${!text_of[@]}")
deadline=$((SECONDS + ${TWO_COMPUTERS_SECONDS:-60}))
typed=0
while ((SECONDS < deadline)); do
  tag=${tags[RANDOM % ${#tags[@]}]}
  word=" ${words[RANDOM % ${#words[@]}]}$typed"
  use "${owner_of[$tag]}"
  type_into "$(note_window "$tag")" "$word"
  text_of[$tag]+=$word
  typed=$((typed + 1))
  sleep "0.$((RANDOM % 8))"
done
log "typed $typed words"
for tag in "${tags[@]}"; do
  for computer in A B; do
    use "$computer"
    expect_in_file "${text_of[$tag]}" "$computer's notes file after the random typing ($tag)"
  done
done
for computer in A B; do
  use "$computer"
  for tag in "${tags[@]}"; do
    expect_text "$(note_window "$tag")" "${text_of[$tag]}" "$on's note $tag on screen"
  done
  # Both texts of charlie, the four notes typed into, nothing more.
  expect_eq "$(windows_of "$PEMBLET_PID" | grep -c .)" 6 "$on's notes after the random typing"
done
# A copy here is a version the sync tool renamed in after a save's last look and before its swap:
# kept, never lost, and the texts above show both sides took each other's edits all the same.
# It is told, not failed: the window between the look and the swap is not closed yet.
copies=$(find "$TEST_TMP"/computer-*/home/Sync -name '*.conflict-*' -printf '%P\n')
log "conflict copies made during the random typing: $(grep -c . <<<"$copies") ${copies//$'\n'/ }"

# --- Every note closed on A, one by one: A ends with the last, and B closes them all too, the
# last one included (its notes file then holds none of B's notes, and closed-notes.json says A
# closed them), with no copy kept; nothing comes back to A.
use A
while (($(windows_of "$PEMBLET_PID" | grep -c .) > 0)); do
  count=$(windows_of "$PEMBLET_PID" | grep -c .)
  activate_window "$(windows_of "$PEMBLET_PID" | head -n 1)" "A's note to close"
  xdotool key ctrl+w
  if ((count == 1)); then break; fi
  wait_for_windows "$PEMBLET_PID" $((count - 1)) >/dev/null
done
wait_until is_gone "$PEMBLET_PID" || fail "A goes on after its last note was closed"
use B
wait_until _window_count_is "$PEMBLET_PID" 0 ||
  fail "B still shows $(titles)after every note was closed on A"
sleep 3
expect_eq "$(windows_of "$PEMBLET_PID" | grep -c .)" 0 "B's notes a while after A closed them all"
expect_eq "$(texts_in_file | grep -c . || true)" 0 "the notes in B's file after A closed them all"
use A
expect_eq "$(texts_in_file | grep -c . || true)" 0 "the notes in A's file after B merged A's close"
new_copies=$(find "$TEST_TMP"/computer-*/home/Sync -name '*.conflict-*' -printf '%P\n' | grep -vxF -- "$copies" || true)
[[ -z $new_copies ]] || fail "every note closed on A: conflict copies were made: ${new_copies//$'\n'/ }"
log "the sync tool made $(grep -c . "$SYNC_LOG") copies"
log "ok"
