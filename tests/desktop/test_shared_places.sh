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

# --- The same link, and then the synced file turns into a link to another of
# the user's files (a sync tool, or a program the user runs): the changed way
# is not followed, the user's link is kept aside, and a plain notes file in the
# notes directory takes the notes.
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note from the synced folder, again"
ln -sfn ../thesis.txt "$TEST_TMP/Sync/notes.json.new"
mv -T "$TEST_TMP/Sync/notes.json.new" "$TEST_TMP/Sync/notes.json"
xdotool key ctrl+End
xdotool type --delay 20 "?"
wait_until test ! -L "$NOTES_FILE" || fail "the changed link was followed or left: $(ls -lA "$PEMBLET_DATA_DIR")"
expect_notes '[n["text"] for n in notes]' "['synced!?']" "the plain notes file once the way changed"
expect_file "$thesis" "chapter one" "the user's file the changed link leads to"
kept=("$PEMBLET_DATA_DIR"/notes.json.conflict-*)
((${#kept[@]} == 1)) && [[ -L ${kept[0]} ]] || fail "the user's link was not kept aside: $(ls -lA "$PEMBLET_DATA_DIR")"
expect_eq "$(readlink "${kept[0]}")" "$TEST_TMP/Sync/notes.json" "where the kept link points"
wait_until file_contains "$PEMBLET_ERR" "pemblet: warning: the notes file $NOTES_FILE is a link whose way changed" ||
  fail "the changed way was not told: $(cat "$PEMBLET_ERR")"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
expect_eq "$EXIT_STATUS" 0 "exit status after the changed way"
log "a link that changes further down the user's own is not followed"

# --- Directories on the way to the notes: one that others can write to
# (not sticky) is refused, as whoever can write there could swap the notes
# directory for a link; once the notes directory is held, a swap made anyway
# (by root opening the way while the program runs) changes nothing of where
# the notes go.
parent=$TEST_TMP/way
mkdir -m 0700 "$parent"
chmod 0777 "$parent"
mkdir -m 0700 "$parent/notes"
expect_refused "$parent/notes" "it lies inside $parent, which others can write to (mode 0777)" \
  "a notes directory inside one that all can write to"
chmod 0755 "$parent"
mine=$TEST_TMP/mine-elsewhere
mkdir -m 0700 "$mine"
one_note_file "the other notes" >"$mine/notes.json"
cp "$mine/notes.json" "$TEST_TMP/other-notes.expected"
export PEMBLET_DATA_DIR=$parent/notes
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
one_note_file "held" >"$NOTES_FILE"
start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30)
expect_focus "$note" "the note in the directory to be swapped"
chmod 0777 "$parent"
as_other mv "$parent/notes" "$parent/moved"
as_other ln -s "$mine" "$parent/notes"
xdotool key ctrl+End
xdotool type --delay 20 "X"
NOTES_FILE=$parent/moved/notes.json
expect_notes '[n["text"] for n in notes]' "['heldX']" "the held notes directory after the swap"
cmp -s "$mine/notes.json" "$TEST_TMP/other-notes.expected" || fail "the swap sent the notes into another directory"
expect_eq "$(find "$mine" -mindepth 1 | wc -l)" 1 "entries of the directory the swap pointed at"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 30
chmod 0755 "$parent"
log "a way that others can write to is refused; a held directory stays held"

# --- A link planted by another user where a notes directory would be made,
# in a sticky directory (the kernel's protected_symlinks aside): refused.
if ((EUID == 0)); then
  sticky=$TEST_TMP/sticky
  mkdir -m 1777 "$sticky"
  chmod 1777 "$sticky"
  mkdir -m 0700 "$TEST_TMP/Documents"
  one_note_file "documents" >"$TEST_TMP/Documents/notes.json"
  as_other ln -s "$TEST_TMP/Documents" "$sticky/notes"
  expect_refused "$sticky/notes" "it is reached through the link $sticky/notes, which belongs to user $OTHER, not to root" \
    "a link another user planted"
  expect_eq "$(ls -A "$TEST_TMP/Documents")" "notes.json" "the directory the planted link leads to"
  log "a link planted by another user on the way is refused"
fi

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

  # Root with the user's HOME but notes of its own: the settings would go into
  # the user's home, owned by root; refused, and nothing is made there.
  mkdir -p "$home/.config"
  chown -R $OTHER:$OTHER "$home"
  export PEMBLET_DATA_DIR=$TEST_TMP/root-notes
  config=$XDG_CONFIG_HOME
  unset XDG_CONFIG_HOME
  start_pemblet_apart
  answer_start_problem "$PEMBLET_PID" "root's start with a user's settings"
  expect_eq "$(cat "$PEMBLET_ERR")" "pemblet: will not keep settings in $home/.config/Pemblet: it would be made inside $home/.config, which belongs to user $OTHER, not to root; nothing is written there" \
    "what root's start with a user's settings says"
  [[ -z $(find "$home" ! -user $OTHER) ]] || fail "root left files in the user's home: $(find "$home" ! -user $OTHER)"
  export XDG_CONFIG_HOME=$config
  log "root refuses to keep its settings in a user's home"
else
  log "skipped root in a user's home: this is not root"
fi
