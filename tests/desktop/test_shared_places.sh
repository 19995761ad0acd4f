# Notes directories that someone else can write to or owns, and links put in
# the notes file's place while the program runs. Whoever can write to the
# notes directory could replace notes.json with a link to any file of the
# user's, and the next keystroke would overwrite that file: such a directory
# is refused before anything is written there, a link that appears is never
# followed, and root does not take over a user's notes. The other user is a
# throwaway user id (setpriv), which only root can become; without root the
# test plays both parts.
source "$(dirname "$0")/lib.sh"

start_desktop
ID=A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F
OTHER=4242 # no such user: the program names it "user 4242"

# as_other CMD...: runs CMD as the other user when this is root, else as this user.
as_other() {
  if ((EUID == 0)); then
    setpriv --reuid=$OTHER --regid=$OTHER --clear-groups "$@"
  else
    "$@"
  fi
}
# The other user reaches the scratch directory, whatever the checkout's modes.
chmod 0711 "$TEST_TMP"

# one_note_file TEXT: a notes file of one note holding TEXT.
one_note_file() {
  printf '[{"id":"%s","text":"%s","frame":"{{100, 500}, {240, 220}}"}]' "$ID" "$1"
}

# expect_refused DIR REASON WHAT: a start on DIR says in one line naming DIR and REASON, and in a
# message box, that it will not keep notes there, ends with status 1 once the box is dismissed,
# and writes nothing there.
expect_refused() {
  local dir=$1 before
  before=$(ls -lAn --time-style=+%s.%N "$dir" 2>/dev/null || echo none)
  export PEMBLET_DATA_DIR=$dir
  start_pemblet_apart
  answer_start_problem "$PEMBLET_PID" "a start on $3"
  expect_eq "$(cat "$PEMBLET_ERR")" "pemblet: will not keep notes in $dir: $2; nothing is written there" \
    "what a start on $3 says"
  expect_eq "$(ls -lAn --time-style=+%s.%N "$dir" 2>/dev/null || echo none)" "$before" "what $3 holds after the start"
}

# --- A directory the other user made for all to write: refused. Without root
# it is this user's own, and open to all.
shared=$TEST_TMP/shared
mkdir -m 0755 "$shared"
((EUID != 0)) || chown $OTHER:$OTHER "$shared"
as_other mkdir -m 0777 "$shared/notes"
as_other chmod 0777 "$shared/notes" # whatever the umask took
if ((EUID == 0)); then
  expect_refused "$shared/notes" "it belongs to user $OTHER, not to root" "another user's directory"
fi
mkdir -m 0700 "$TEST_TMP/open"
chmod 0777 "$TEST_TMP/open"
expect_refused "$TEST_TMP/open" "others can write to it (mode 0777; chmod go-w makes it yours alone)" \
  "a directory of the user's that all can write to"
chmod 0770 "$TEST_TMP/open"
expect_refused "$TEST_TMP/open" "others can write to it (mode 0770; chmod go-w makes it yours alone)" \
  "a directory of the user's that its group can write to"
log "directories others can write to or own are refused, with nothing written there"

# --- A directory of the user's alone, opened to others while the program
# runs: saves stop at once (and the note says so), a link put in the notes
# file's place is not followed, and once the directory is the user's alone
# again the link is kept aside and a plain notes file takes its place.
export PEMBLET_DATA_DIR=$TEST_TMP/mine
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
mkdir -m 0700 "$PEMBLET_DATA_DIR"
one_note_file "mine" >"$NOTES_FILE"
thesis=$TEST_TMP/thesis.txt
printf 'chapter one' >"$thesis"
chmod 0666 "$thesis" # not the point: the link is followed by the user's program, not the other
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the restored note"
xdotool key ctrl+End
xdotool type --delay 20 "A"
expect_notes '[n["text"] for n in notes]' "['mineA']" "the notes file while the directory is the user's"
chmod 0777 "$PEMBLET_DATA_DIR"
as_other ln -sfn "$thesis" "$NOTES_FILE.new"
as_other mv -T "$NOTES_FILE.new" "$NOTES_FILE"
[[ -L $NOTES_FILE ]] || fail "the other user could not put a link in the notes file's place"
xdotool type --delay 20 "B"
wait_until file_contains "$PEMBLET_ERR" "cannot save notes to $NOTES_FILE: the notes directory is refused: others can write to it (mode 0777" ||
  fail "a save into a directory opened to all was not refused: $(cat "$PEMBLET_ERR")"
expect_file "$thesis" "chapter one" "the user's file after a save into the opened directory"
chmod 0700 "$PEMBLET_DATA_DIR"
xdotool type --delay 20 "C"
wait_until test ! -L "$NOTES_FILE" || fail "the link in the notes file's place was followed or left"
expect_notes '[n["text"] for n in notes]' "['mineABC']" "the notes file once the directory is the user's again"
expect_file "$thesis" "chapter one" "the user's file after the saves"
kept=("$PEMBLET_DATA_DIR"/notes.json.conflict-*)
((${#kept[@]} == 1)) && [[ -L ${kept[0]} ]] || fail "the link was not kept aside: $(ls -la "$PEMBLET_DATA_DIR")"
expect_eq "$(readlink "${kept[0]}")" "$thesis" "where the kept link points"
file_contains "$PEMBLET_ERR" "pemblet: warning: the notes file $NOTES_FILE was replaced by a link to $thesis, which is not followed; the link is kept as ${kept[0]}" ||
  fail "the link kept aside was not told: $(cat "$PEMBLET_ERR")"
file_contains "$PEMBLET_ERR" "saving notes to $NOTES_FILE works again" || fail "the save that works again was not told"
expect_eq "$(stat -c %a "$NOTES_FILE")" 600 "mode of the notes file that replaced the link"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
log "a directory opened while running stops the saves; a link put there is never followed"

# --- The user's own link, made before the start, into a synced folder: it is
# followed, saves reach the synced file, and the link stays.
export PEMBLET_DATA_DIR=$TEST_TMP/linked
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
mkdir -m 0700 "$PEMBLET_DATA_DIR" "$TEST_TMP/Sync"
one_note_file "synced" >"$TEST_TMP/Sync/notes.json"
ln -s "$TEST_TMP/Sync/notes.json" "$NOTES_FILE"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note from the synced folder"
xdotool key ctrl+End
xdotool type --delay 20 "!"
NOTES_FILE=$TEST_TMP/Sync/notes.json
expect_notes '[n["text"] for n in notes]' "['synced!']" "the synced notes file"
[[ -L $PEMBLET_DATA_DIR/notes.json ]] || fail "the user's own link was replaced"
[[ -z $(find "$PEMBLET_DATA_DIR" -name 'notes.json.conflict-*') ]] || fail "the user's own link was taken for a conflict"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
[[ ! -s $PEMBLET_ERR ]] || fail "the start on the user's own link said: $(cat "$PEMBLET_ERR")"
log "the user's own link into a synced folder is followed"

# --- Root started with a user's environment (sudo -E): the user's notes
# directory, and the place in the user's home where it would be made, are
# refused, and nothing there changes hands.
if ((EUID == 0)); then
  home=$TEST_TMP/alice
  mkdir -p "$home/.local/share/PembletNotes"
  one_note_file "alice's" >"$home/.local/share/PembletNotes/notes.json"
  chmod 0700 "$home/.local/share/PembletNotes"
  chown -R $OTHER:$OTHER "$home"
  expect_refused "$home/.local/share/PembletNotes" "it belongs to user $OTHER, not to root" "a user's notes directory, as root"
  rm -rf "$home/.local/share/PembletNotes"
  unset PEMBLET_DATA_DIR
  export HOME=$home
  unset XDG_DATA_HOME
  start_pemblet_apart
  answer_start_problem "$PEMBLET_PID" "root's start in a user's home"
  expect_eq "$(cat "$PEMBLET_ERR")" "pemblet: will not keep notes in $home/.local/share/PembletNotes: it would be made inside $home/.local/share, which belongs to user $OTHER, not to root; nothing is written there" \
    "what root's start in a user's home says"
  [[ ! -e $home/.local/share/PembletNotes ]] || fail "root made a notes directory in the user's home"
  [[ -z $(find "$home" ! -user $OTHER) ]] || fail "root left files in the user's home: $(find "$home" ! -user $OTHER)"
  log "root refuses a user's notes directory and the place for one in the user's home"
else
  log "skipped root in a user's home: this is not root"
fi
