# What a screen reader hears, through AT-SPI on a private session bus with its accessibility bus
# and a screen reader listening from before Pemblet starts, as Orca does: each note found by role
# and name (its first line), its text read, its text field, buttons and signs named, the signs told
# as they appear, the band's, the text's and the tray's menus walked by the keys and read as they
# look, and the quit question read as it looks. Then the same under LANG=de_DE.UTF-8: no English
# string in the menus, the tool tips (the buttons' and signs' descriptions), the signs, the quit
# question, --help or the start's message box, Qt's own texts included; under LANG=C the texts
# are exactly the source texts. Every key waits for what it must bring about (screenreader.py).
source "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
TRANSLATIONS=$(dirname "$0")/../../translations
reader() { "$PYTHON" "$(dirname "$0")/screenreader.py" "$@"; }
[[ -x /usr/libexec/at-spi-bus-launcher ]] || fail "at-spi2-core is missing (scripts/install-deps installs it)"
"$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  fail "python3-pyatspi is missing (scripts/install-deps installs it)"
locale -a | grep -qix 'de_DE.utf-\?8' || fail "the locale de_DE.UTF-8 is missing (scripts/install-deps makes it)"

start_desktop
# The session bus and the accessibility bus on it, for the program and the reader alike.
_session_bus
export DBUS_SESSION_BUS_ADDRESS=$WM_BUS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
_spawn "$TEST_TMP/atspi.log" /usr/libexec/at-spi-bus-launcher --launch-immediately
a11y_bus() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
wait_until a11y_bus || fail "the accessibility bus did not start: $(cat "$TEST_TMP/atspi.log")"
# The screen reader, listening before Pemblet starts: Qt then tells of every change from the first.
_spawn "$TEST_TMP/listener.log" "$PYTHON" "$(dirname "$0")/screenreader.py" listen
wait_until grep -qx ready "$TEST_TMP/listener.log" ||
  fail "the screen reader did not start listening: $(cat "$TEST_TMP/listener.log")"

# start_in LOCALE COUNT TEXT: Pemblet with the user's locale set to LOCALE, once a screen reader
# finds its COUNT notes and the text field (named TEXT) of the one the start made active has the
# focus, so that the keys go there.
notes_heard() {
  local heard
  heard=$(reader notes) && (($(grep -c '^frame|' <<<"$heard") == $1))
}
start_in() {
  LC_ALL=$1 LANG=$1 start_pemblet
  wait_for_windows "$PEMBLET_PID" "$2" >/dev/null
  wait_until notes_heard "$2" || fail "the screen reader does not find $2 notes: $(reader notes 2>&1)"
  wait_until reader has-focus text "$3" || fail "no note's text has the focus: $(reader texts)"
}

quit_pemblet() {
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
}

# told_as_shown ROLE NAME CMD...: runs CMD while a reader listens for an object of that role and
# name to announce it is showing; prints what it then says (its description).
told_as_shown() {
  local role=$1 name=$2 said=$TEST_TMP/said.$RANDOM
  shift 2
  reader wait-shown "$role" "$name" >"$said" 2>&1 &
  local listener=$!
  wait_until grep -qx ready "$said" || fail "the reader did not listen for $role '$name': $(cat "$said")"
  "$@"
  wait "$listener" || fail "$role '$name' was not told as it appeared: $(cat "$said")"
  sed 1d "$said"
}

named() {
  local heard
  heard=$(reader notes) && grep -qxF "frame|$1|$1" <<<"$heard"
}
break_directory() { rm -rf "$PEMBLET_DATA_DIR" && : >"$PEMBLET_DATA_DIR"; }
mend_directory() { rm -f "$PEMBLET_DATA_DIR" && mkdir -m 0700 "$PEMBLET_DATA_DIR"; }
another_version() { printf '[]' >"$NOTES_FILE.other" && mv "$NOTES_FILE.other" "$NOTES_FILE"; }

# the_question: what the quit question says, once it shows, with the path and the time of the
# last save as <path> and <time>.
question_shown() {
  local shown
  shown=$(reader texts) && grep -q '^alert|Pemblet|' <<<"$shown"
}
the_question() {
  wait_until question_shown || fail "no question: $(reader texts)"
  reader texts | sed -n '/^alert|Pemblet|/,/^frame|/p' | grep -v '^frame|' |
    sed "s|$PEMBLET_DATA_DIR/notes.json|<path>|; s/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/<time>/"
}
# placeless: the lines with the notes directory as <notes> and a copy's time as <time>.
placeless() { sed "s|$PEMBLET_DATA_DIR|<notes>|g; s/conflict-[0-9]*-[0-9]*/conflict-<time>/g"; }

# heard_everything LOCALE NAME: the notes, their menus, signs and quit question as heard in one run
# under LOCALE, with the text's menu and the quit question kept in NAME.text and NAME.question
# under TEST_TMP, the band's menu in NAME.band and the signs' descriptions in NAME.signs.
heard_everything() {
  local out=$TEST_TMP/$2
  write_notes_file '[{"id":"A","text":"Shopping\nmilk","frame":"{{100, 500}, {240, 220}}"},{"id":"B","text":"Call Anna","frame":"{{500, 500}, {240, 220}}"}]'
  rm -f "$PEMBLET_DATA_DIR"/*.conflict-*
  start_in "$1" 2 "$3"
  reader notes >"$out.notes"
  # The band's menu: F6 to the band's first button, Shift+F10.
  reader focus F6 "push button" "$4"
  reader menu shift+F10 >"$out.band"
  # A colour chosen with the keys alone; Escape back to the text.
  reader choose shift+F10 "$5" "$6"
  expect_notes '[n.get("color") for n in notes if n["id"] == "B"][0]' yellow "the colour chosen from the menu ($1)"
  reader focus Escape text "$3"
  # The text's menu, the text selected: Qt's own entries and Pemblet's (those that cannot be
  # chosen, Undo and Paste here, Qt passes over).
  reader select-all
  reader menu shift+F10 >"$out.text"
  # The signs, told as they appear: another program's version in the file's place, then a notes
  # directory gone.
  told_as_shown notification "$7" eval 'another_version; xdotool key End; xdotool type x' >"$out.signs"
  told_as_shown alert "$8" eval 'break_directory; xdotool type y' >>"$out.signs"
  # The note is named after its first line a moment after the typing.
  wait_until named "Call Annaxy" || fail "the note typed into is not named after its text: $(reader notes)"
  reader notes >>"$out.notes"
  xdotool key ctrl+q
  the_question >"$out.question"
  # Escape keeps Pemblet open; with the directory back, it quits.
  reader focus Escape text "$3"
  mend_directory
  expect_notes '[n["text"] for n in notes if n["id"] == "B"][0]' 'Call Annaxy' "the note saved once the directory is back ($1)"
  quit_pemblet
}

# --- Under LANG=C: two notes, found by role and name, their text read, their parts named.
heard_everything C.UTF-8 english "Note text" Close Colour Yellow "Other version kept" "Not saved"
english_notes=$(cat "$TEST_TMP/english.notes")
log "notes as heard:"$'\n'"$english_notes"
expected='frame|Call Anna|Call Anna
  push button|Close|Close this note
  text|Note text|
  push button|Pause|Notes rise to the front every 5 minutes. Click to pause.
frame|Shopping|Shopping\nmilk
  push button|Close|Close this note
  text|Note text|
  push button|Pause|Notes rise to the front every 5 minutes. Click to pause.'
expect_eq "$(head -n 8 <<<"$english_notes")" "$expected" "the notes as a screen reader finds them"
# With both signs, on every note, told as they appeared.
kept='Another program changed the notes file; its version is kept as <notes>/notes.json.conflict-<time>. These notes were saved in its place. Click to dismiss.'
unsaved='These notes are not being saved: <notes>/notes.json cannot be written (the notes directory is refused: it is not a directory). Pemblet tries again every few seconds; click to try now.'
signed_note() {
  printf '%s\n' "frame|$1|$2" '  push button|Close|Close this note' "  alert|Not saved|$unsaved" \
    "  notification|Other version kept|$kept" '  text|Note text|' \
    '  push button|Pause|Notes rise to the front every 5 minutes. Click to pause.'
}
expect_eq "$(tail -n +9 <<<"$english_notes" | placeless)" \
  "$(signed_note 'Call Annaxy' 'Call Annaxy'; signed_note Shopping 'Shopping\nmilk')" \
  "the notes with their signs as a screen reader finds them"
expect_eq "$(placeless <"$TEST_TMP/english.signs")" "$kept"$'\n'"$unsaved" "the signs as they were told"

# The menus as they look: the note's commands (Reopen Closed Note, off, is passed over); the
# text's with Qt's own entries first.
app_menu='New Note
Close Note
Colour
  Off-White [x]
  Yellow
  Green
  Blue
  Pink
  Purple
  Grey
Text Size
  Larger
  Smaller
  Normal Size
Bring Notes to Front
Pause Rising to Front
Rise Every
  1 Minute
  2 Minutes
  5 Minutes [x]
  10 Minutes
  15 Minutes
  30 Minutes
  1 Hour
Start at Login
Quit (open notes come back next time)'
expect_eq "$(cat "$TEST_TMP/english.band")" "$app_menu" "the band's menu as heard"
# The note is yellow by then.
expect_eq "$(cat "$TEST_TMP/english.text")" "Cut
Copy
Delete
Select All
$(sed 's/^  Off-White \[x\]$/  Off-White/; s/^  Yellow$/  Yellow [x]/' <<<"$app_menu")" \
  "the text's menu as heard"
expect_eq "$(cat "$TEST_TMP/english.question")" 'alert|Pemblet|
image||
label|The notes cannot be saved|
panel||
push button|Try Again|
push button|Keep Pemblet Open|
push button|Quit and Lose Changes|
label|<path> cannot be written: the notes directory is refused: it is not a directory.\n\nIf Pemblet quits now, what was changed in the notes since <time> is lost.|' \
  "the quit question as heard"

# --- Everything again under LANG=de_DE.UTF-8.
heard_everything de_DE.UTF-8 german Notiztext Schließen Farbe Gelb "Andere Fassung aufbewahrt" \
  "Nicht gespeichert"
german_help=$(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$PEMBLET" --help)
english_help=$("$PEMBLET" --help)
log "heard in German:"$'\n'"$(cat "$TEST_TMP"/german.*)"

# The start's message box: a notes directory others can write to.
mkdir -p "$TEST_TMP/shared"
chmod 0777 "$TEST_TMP/shared"
PEMBLET_DATA_DIR=$TEST_TMP/shared LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 start_pemblet
wait_for_windows "$PEMBLET_PID" 1 30 >/dev/null
box_shown() {
  local shown
  shown=$(reader texts) && grep -q 'Pemblet kann nicht starten' <<<"$shown"
}
wait_until box_shown || fail "the start's message box is not German: $(reader texts 2>&1)"
german_box=$(reader texts)
log "the start's box:"$'\n'"$german_box"
grep -qF 'Notizen werden nicht in' <<<"$german_box" || fail "the box does not say why in German"
xdotool key Return
wait_for_exit "$PEMBLET_PID" 30
grep -qF 'pemblet: Notizen werden nicht in' "$PEMBLET_LOG" ||
  fail "the start's line is not German: $(cat "$PEMBLET_LOG")"

# --- The tray menu, under IceWM, whose panel has a tray: opened with a right-click on the icon,
# walked by the keys.
stop_desktop
start_desktop icewm
for run in english:C.UTF-8:"Note text" german:de_DE.UTF-8:Notiztext; do
  IFS=: read -r name locale text <<<"$run"
  write_notes_file '[{"id":"A","text":"Shopping","frame":"{{100, 500}, {240, 220}}"}]'
  start_in "$locale" 1 "$text"
  read -r ix iy <<<"$(centre_of "$(tray_icon "$PEMBLET_PID")")"
  reader menu click-at "$ix" "$iy" >"$TEST_TMP/$name.tray"
  quit_pemblet
done
expect_eq "$(cat "$TEST_TMP/english.tray")" "$(sed '/^Close Note$/d; /^Colour$/,/^  Grey$/d' <<<"$app_menu")" \
  "the tray menu as heard"

# --- No English under LANG=de_DE.UTF-8, in anything a person meets there. English is every text
# the English runs showed (Qt's own among them) and every source text of Pemblet's that German
# writes otherwise, with whatever fills its %1 and %n. The same words in both languages are no
# English left over, nor the notes' own texts.
# spoken: the texts of a reader's lines, one a line: the entries of a menu, the name and
# description of an object (not its role), each line of a text.
spoken() {
  sed 's/^ *//; s/ \[x\]$//' | awk -F'|' 'NF > 1 { for (i = 2; i <= NF; i++) print $i; next } { print }' |
    sed 's/\\n/\n/g' | grep -v '^$' | sort -u
}
german=$( (cat "$TEST_TMP"/german.{notes,band,text,tray,question,signs}
  printf '%s\n' "$german_help" "$german_box") | spoken)
english=$( (cat "$TEST_TMP"/english.{notes,band,text,tray,question,signs}
  printf '%s\n' "$english_help") | spoken | grep -vxE '1 Minute|Pemblet|Shopping|milk|Call Anna(xy)?')
left=$(comm -12 <(echo "$english") <(echo "$german"))
[[ -z $left ]] || fail "English under LANG=de_DE.UTF-8: $left"
echo "$german" >"$TEST_TMP/german.all"
left=$("$PYTHON" - "$TRANSLATIONS/pemblet_de.ts" "$TEST_TMP/german.all" <<'PY'
import re
import sys
import xml.etree.ElementTree as ElementTree

english = []
for message in ElementTree.parse(sys.argv[1]).iter("message"):
    source, translation = message.findtext("source"), message.find("translation")
    words = re.sub(r"%[0-9n]", "", source)
    # Texts German writes the same way, or that are little but what fills them, say nothing.
    if translation.text == source or len(re.findall(r"[A-Za-z]", words)) < 4:
        continue
    pattern = re.escape(source)
    for placeholder in re.findall(r"%[0-9n]", source):
        pattern = pattern.replace(re.escape(placeholder), ".*")
    english.append(re.compile(pattern, re.S))
with open(sys.argv[2], encoding="utf-8") as heard:
    lines = heard.read().splitlines()
for line in lines:
    if any(text.fullmatch(line) for text in english):
        print(line)
PY
)
[[ -z $left ]] || fail "Pemblet's English under LANG=de_DE.UTF-8: $left"
for text in "Notiztext" "Ausschneiden" "Alles auswählen" "Farbe" "Cremeweiß" "Auftauchen alle" \
  "Die Notizen tauchen alle 5 Minuten vorn auf. Klicken zum Anhalten." "Aufruf: pemblet" \
  "Pemblet offen lassen" "Nicht gespeichert" "Andere Fassung aufbewahrt" "Bei der Anmeldung starten"; do
  grep -qF "$text" <<<"$german" || fail "no '$text' under LANG=de_DE.UTF-8"
done
log "ok"
