# Notes files damaged in every way a disk, an editor or a crash can damage
# them are set aside whole under a dated name, never overwritten: the
# program says where the file went, starts with one fresh note and saves
# that in a new notes file. A large notes file that is whole loads entirely;
# one of 10,000 notes starts opening without being touched.
source "$(dirname "$0")/lib.sh"

start_desktop

ID=A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F
FRAME='{{100, 500}, {240, 220}}'

# use_data_dir NAME: a data directory of its own for one case.
use_data_dir() {
  export PEMBLET_DATA_DIR=$TEST_TMP/$1
  NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
  mkdir -p "$PEMBLET_DATA_DIR"
}

# set_aside_files: the set-aside notes files in the data directory, by name.
set_aside_files() {
  find "$PEMBLET_DATA_DIR" -maxdepth 1 -name 'notes.json.unreadable-*' -printf '%f\n' | sort
}

# snapshot PATH: the bytes of a file, or for a directory the names, modes and
# contents of everything in it, so that what is set aside can be compared.
snapshot() {
  if [[ -d $1 ]]; then
    (cd "$1" && find . -printf '%p %y %m\n' | sort && find . -type f -exec sha256sum {} + | sort)
  else
    sha256sum <"$1"
  fi
}

# write_many_notes COUNT LINES [CUT]: a notes file of COUNT notes, each of
# LINES lines of 57 bytes, their frames in rows from the bottom left; with CUT
# it breaks off CUT bytes before its end.
write_many_notes() {
  python3 - "$NOTES_FILE" "$@" <<'EOF'
import json, sys
path, count, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cut = int(sys.argv[4]) if len(sys.argv) > 4 else 0
line = "lorem ipsum dolor sit amet, consectetur adipiscing elit\n"
notes = [{"id": "%08X-0000-4000-8000-%012X" % (i, i), "text": "note %d\n" % i + line * lines,
          "frame": "{{%d, %d}, {240, 220}}" % (i * 10 % 1200, i * 5 % 680)} for i in range(count)]
data = json.dumps(notes, separators=(",", ":")).encode()
with open(path, "wb") as f:
    f.write(data[:len(data) - cut])
EOF
}

# expect_set_aside WHAT: after a start on the damaged notes file (its
# snapshot in $TEST_TMP/original), exactly that file was set aside, the
# program said so in one line on standard error ($PEMBLET_ERR), and it runs
# with one fresh note in a new notes file; then Ctrl+Q leaves all of that.
expect_set_aside() {
  local what=$1 note aside
  note=$(wait_for_windows "$PEMBLET_PID" 1 30)
  expect_geometry "$note" "600 340 240 220" "fresh note after $what"
  expect_focus "$note" "fresh note after $what"
  expect_notes '[(len(n["id"]), n["text"], n["frame"]) for n in notes]' \
    "[(36, '', '{{600, 340}, {240, 220}}')]" "new notes file after $what"

  aside=$(set_aside_files)
  [[ -n $aside ]] || fail "$what was not set aside; the data directory holds: $(ls -A "$PEMBLET_DATA_DIR")"
  expect_eq "$(grep -c . <<<"$aside")" 1 "files set aside for $what ($aside)"
  [[ $aside =~ ^notes\.json\.unreadable-[0-9]{8}-[0-9]{6}$ ]] ||
    fail "the file set aside for $what is named '$aside'"
  [[ $(snapshot "$PEMBLET_DATA_DIR/$aside") == "$(cat "$TEST_TMP/original")" ]] ||
    fail "$aside does not hold what $what held"

  expect_eq "$(grep -c '' "$PEMBLET_ERR")" 1 "lines on standard error after $what ($(cat "$PEMBLET_ERR"))"
  grep -qF "$PEMBLET_DATA_DIR/$aside" "$PEMBLET_ERR" ||
    fail "the warning does not name $PEMBLET_DATA_DIR/$aside: $(cat "$PEMBLET_ERR")"

  xdotool type --delay 20 "fresh"
  expect_notes '[n["text"] for n in notes]' "['fresh']" "notes file after typing in the fresh note ($what)"
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
  expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q ($what)"
  expect_eq "$(set_aside_files)" "$aside" "set-aside files after quitting ($what)"
  [[ $(snapshot "$PEMBLET_DATA_DIR/$aside") == "$(cat "$TEST_TMP/original")" ]] ||
    fail "$aside changed after quitting ($what)"
  expect_eq "$(grep -c '' "$PEMBLET_ERR")" 1 "lines on standard error after quitting ($what)"
  log "$what: set aside as $aside"
}

# damaged NAME WHAT BYTES: a notes file holding exactly BYTES (printf escapes
# allowed) is set aside.
case_number=0
damaged() {
  case_number=$((case_number + 1))
  use_data_dir "case-$case_number-$1"
  # shellcheck disable=SC2059  # the bytes are a printf format on purpose
  printf "$3" >"$NOTES_FILE"
  snapshot "$NOTES_FILE" >"$TEST_TMP/original"
  start_pemblet_apart
  expect_set_aside "$2"
}

damaged empty "an empty notes file" ''
damaged blank "a notes file of blanks and line breaks" ' \n\t\r\n'
damaged truncated "a notes file cut short inside a string" \
  "[{\"id\":\"$ID\",\"text\":\"call the ba"
damaged truncated-record "a notes file cut short after a record" \
  "[{\"id\":\"$ID\",\"text\":\"call the bank\",\"frame\":\"$FRAME\"},"
damaged bad-utf8 "a notes file with a byte sequence that is not UTF-8" \
  "[{\"id\":\"$ID\",\"text\":\"caf\\xc3\\x28 cr\\xe8me\",\"frame\":\"$FRAME\"}]"
damaged overlong-utf8 "a notes file with an overlong UTF-8 slash" \
  "[{\"id\":\"$ID\",\"text\":\"a\\xc0\\xafb\",\"frame\":\"$FRAME\"}]"
damaged number-text "a notes file with a number for a text" \
  "[{\"id\":\"$ID\",\"text\":42,\"frame\":\"$FRAME\"}]"
damaged null-frame "a notes file with null for a frame" \
  "[{\"id\":\"$ID\",\"text\":\"call the bank\",\"frame\":null}]"
damaged object "a notes file holding one record instead of a list" \
  "{\"id\":\"$ID\",\"text\":\"call the bank\",\"frame\":\"$FRAME\"}"
damaged trailing "a notes file with bytes after the list" \
  "[{\"id\":\"$ID\",\"text\":\"call the bank\",\"frame\":\"$FRAME\"}]]"
damaged nul-bytes "a notes file of NUL bytes, as a crash of the file system leaves it" \
  "$(printf '\\x00%.0s' {1..64})"

case_number=$((case_number + 1))
use_data_dir "case-$case_number-garbage"
python3 -c '
import random, sys
random.seed(1)
sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(8192)))' >"$NOTES_FILE"
snapshot "$NOTES_FILE" >"$TEST_TMP/original"
start_pemblet_apart
expect_set_aside "8 KB of binary garbage"

# A directory where the notes file belongs, with a file in it, is moved aside
# whole: rename works on directories as on files.
case_number=$((case_number + 1))
use_data_dir "case-$case_number-directory"
mkdir -p "$NOTES_FILE/inner"
printf 'keep me' >"$NOTES_FILE/inner/kept.txt"
snapshot "$NOTES_FILE" >"$TEST_TMP/original"
start_pemblet_apart
expect_set_aside "a directory named notes.json"

# A notes file of 50 MB that breaks off before its end.
case_number=$((case_number + 1))
use_data_dir "case-$case_number-large-cut"
write_many_notes 100 8900 3
snapshot "$NOTES_FILE" >"$TEST_TMP/original"
size=$(stat -c %s "$NOTES_FILE")
((size > 50000000)) || fail "the large notes file cut short has only $size bytes"
start_pemblet_apart
expect_set_aside "a notes file of $size bytes cut short"

# A notes file its owner cannot read. Root reads every file, so when the
# tests run as root that case runs as the user nobody, with directories and a
# copy of the program (the launcher and the library beside it) that nobody can
# reach.
case_number=$((case_number + 1))
if (($(id -u) == 0)); then
  getent passwd nobody >/dev/null || fail "there is no user nobody to drop privileges to"
  chmod 0711 "$TEST_TMP"
  other=$TEST_TMP/nobody
  mkdir -p "$other"/{home,config,data,cache,notes}
  mkdir -m 0700 "$other/runtime"
  cp "$PEMBLET" "$other/pemblet"
  cp "$(dirname "$PEMBLET")/libpemblet-app.so" "$other/"
  chown -R nobody:nogroup "$other"
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups
    env HOME="$other/home" XDG_CONFIG_HOME="$other/config" XDG_DATA_HOME="$other/data"
    XDG_CACHE_HOME="$other/cache" XDG_RUNTIME_DIR="$other/runtime"
    PEMBLET_DATA_DIR="$other/notes" "$other/pemblet")
  # The server takes local clients without credentials; saying so for nobody
  # keeps that true should the server ever be started with an authority file.
  xhost +si:localuser:nobody >/dev/null
  setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$other/pemblet" ||
    fail "the user nobody cannot reach $other/pemblet"
  export PEMBLET_DATA_DIR=$other/notes
  NOTES_FILE=$PEMBLET_DATA_DIR/notes.json
else
  run_as=("$PEMBLET")
  use_data_dir "case-$case_number-no-permission"
fi
printf '%s' "[{\"id\":\"$ID\",\"text\":\"private\",\"frame\":\"$FRAME\"}]" >"$NOTES_FILE"
((EUID != 0)) || chown nobody:nogroup "$NOTES_FILE"
chmod 0200 "$NOTES_FILE"
snapshot "$NOTES_FILE" >"$TEST_TMP/original"
_pemblet_runs=$((_pemblet_runs + 1))
PEMBLET_LOG=$TEST_TMP/pemblet.$_pemblet_runs.log
PEMBLET_ERR=$TEST_TMP/pemblet.$_pemblet_runs.err.log
"${run_as[@]}" </dev/null >"$PEMBLET_LOG" 2>"$PEMBLET_ERR" &
_started_pids+=("$!")
PEMBLET_PID=$!
expect_set_aside "a notes file without read permission"
[[ $(stat -c %a "$PEMBLET_DATA_DIR"/notes.json.unreadable-*) == 200 ]] ||
  fail "the unreadable file set aside lost its mode: $(stat -c %a "$PEMBLET_DATA_DIR"/notes.json.unreadable-*)"

# A whole notes file of 50 MB, 100 notes of half a megabyte each: every note
# opens, and typing saves all of them again.
case_number=$((case_number + 1))
use_data_dir "case-$case_number-large"
write_many_notes 100 8900
size=$(stat -c %s "$NOTES_FILE")
((size > 50000000)) || fail "the large notes file has only $size bytes"
records='[(n["id"], len(n["text"]), n["frame"]) for n in notes]'
before=$(notes_query "$records")
start_pemblet_apart
wins=$(wait_for_windows "$PEMBLET_PID" 100 90)
last=$(window_at "990 185 240 220" "$wins") || fail "the last of 100 notes is not at 990,185"
expect_focus "$last" "the last of 100 notes"
expect_eq "$(notes_query "$records")" "$before" "the large notes file after the start"
xdotool key ctrl+End
xdotool type "z"
wait_until -t 60 notes_query_is 'notes[-1]["text"].endswith("elit\nz")' True ||
  fail "typing in the last of 100 notes was not saved: it ends in $(notes_query 'repr(notes[-1]["text"][-8:])')"
expect_eq "$(notes_query '[(n["id"], len(n["text"]) - (i == 99), n["frame"]) for i, n in enumerate(notes)]')" \
  "$before" "the other notes after typing in the last"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID" 60
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q on 100 large notes"
[[ ! -s $PEMBLET_ERR ]] || fail "the start on the large notes file said: $(cat "$PEMBLET_ERR")"
[[ -z $(set_aside_files) ]] || fail "the large notes file was set aside: $(set_aside_files)"

# A whole notes file of 50 MB holding 10,000 notes of 5 KB. Opening that many
# windows keeps the X server and the window manager busy for minutes, so this
# case watches the start only: the first notes come on screen while the rest
# are still opening, and meanwhile nothing writes to or sets aside the file.
case_number=$((case_number + 1))
use_data_dir "case-$case_number-many"
write_many_notes 10000 89
size=$(stat -c %s "$NOTES_FILE")
((size > 50000000)) || fail "the notes file of 10,000 notes has only $size bytes"
cp "$NOTES_FILE" "$TEST_TMP/many.json"
start_pemblet_apart
_some_windows_of() { windows_of "$1" | grep -q .; }
wait_until -t 60 _some_windows_of "$PEMBLET_PID" ||
  fail "no note of 10,000 came on screen within 60 s"
is_running "$PEMBLET_PID" || fail "the start on 10,000 notes ended: $(cat "$PEMBLET_ERR")"
sleep 5
cmp -s "$NOTES_FILE" "$TEST_TMP/many.json" || fail "the notes file of 10,000 notes changed while they opened"
[[ -z $(set_aside_files) ]] || fail "the notes file of 10,000 notes was set aside: $(set_aside_files)"
[[ ! -s $PEMBLET_ERR ]] || fail "the start on 10,000 notes said: $(cat "$PEMBLET_ERR")"
kill -KILL "$PEMBLET_PID"
wait_for_exit "$PEMBLET_PID"
log "ok"
