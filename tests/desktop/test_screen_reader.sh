# What a screen reader hears, through AT-SPI on a private session bus with its accessibility bus:
# each note found by role and name (its first line), its text read, its text field, buttons and
# signs named, the kept-copy sign told as it appears, the menus driven by the keys and read as they
# look. Then the same program under LANG=de_DE.UTF-8: no English string in its menus, its tool
# tips (the buttons' descriptions), --help or the start's message box, Qt's own texts included;
# under LANG=C the texts are exactly the source texts.
source "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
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

# start_in LOCALE: Pemblet with the user's locale set to LOCALE.
start_in() {
  LC_ALL=$1 LANG=$1 start_pemblet
  local last
  last=$(wait_for_windows "$PEMBLET_PID" "${2:-1}" | tail -n 1)
  wait_until reader notes >/dev/null || fail "Pemblet is not on the accessibility bus"
  # The keys go to the note the start made active.
  wait_until test -n "$(active_window)" || fail "no note is active"
  sleep 0.5
  : "$last"
}

quit_pemblet() {
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
}

# --- Two notes, found by role and name, their text read, their parts named.
write_notes_file '[{"id":"A","text":"Shopping\nmilk","frame":"{{100, 500}, {240, 220}}"},{"id":"B","text":"Call Anna","frame":"{{500, 500}, {240, 220}}"}]'
start_in C.UTF-8 2
heard=$(reader notes)
log "notes as heard:"$'\n'"$heard"
expected='frame|Shopping|Shopping\nmilk
  push button|Close|Close this note
  text|Note text|
  push button|Pause|Notes rise to the front every 5 minutes. Click to pause.
frame|Call Anna|Call Anna
  push button|Close|Close this note
  text|Note text|
  push button|Pause|Notes rise to the front every 5 minutes. Click to pause.'
expect_eq "$heard" "$expected" "the notes as a screen reader finds them"

# --- The menus, opened and walked by the keys: the band's (F6, then Shift+F10), as they look.
english_band=$(reader menu F6 shift+F10)
expected_band='New Note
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
expect_eq "$english_band" "$expected_band" "the band's menu as heard (Reopen Closed Note is off)"

# A colour chosen with the keys alone, from the band's menu read out; Escape back to the text.
xdotool key --delay 150 F6 shift+F10 Down Down Down Right Down Return
expect_notes '[n.get("color") for n in notes if n["id"] == "B"][0]' yellow "the colour chosen from the menu"
xdotool key Escape

# --- The kept-copy sign, told as it appears: another program's version in the file's place.
reader wait-shown notification "Other version kept" >"$TEST_TMP/shown" 2>&1 &
listener=$!
sleep 1
printf '[]' >"$NOTES_FILE.other" && mv "$NOTES_FILE.other" "$NOTES_FILE"
xdotool type x
wait "$listener" || fail "the kept-copy sign was not told as it appeared: $(cat "$TEST_TMP/shown")"
grep -q '^Another program changed the notes file; its version is kept as ' "$TEST_TMP/shown" ||
  fail "the sign told: $(cat "$TEST_TMP/shown")"
quit_pemblet

# --- The text's menu under LANG=C, the text selected: Qt's own entries and Pemblet's, exactly
# the source texts (those that cannot be chosen, Undo and Paste here, Qt passes over).
rm -f "$PEMBLET_DATA_DIR"/*.conflict-*
write_notes_file '[{"id":"A","text":"Shopping","frame":"{{100, 500}, {240, 220}}"}]'
start_in C
english_text=$(reader menu ctrl+a shift+F10)
expected_text='Cut
Copy
Delete
Select All
New Note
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
expect_eq "$english_text" "$expected_text" "the text's menu as heard under LANG=C"
english_notes=$(reader notes)
quit_pemblet

# --- Everything again under LANG=de_DE.UTF-8: nothing a person meets is English.
start_in de_DE.UTF-8
german_notes=$(reader notes)
german_text=$(reader menu ctrl+a shift+F10)
german_band=$(reader menu F6 shift+F10)
quit_pemblet
german_help=$(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$PEMBLET" --help)
english_help=$("$PEMBLET" --help)
log "heard in German:"$'\n'"$german_notes"$'\n'"$german_text"$'\n'"$german_band"

# What is English: every text the English run showed, Pemblet's source texts and Qt's. The same
# words in both languages are no English left over.
same_in_both='1 Minute|Pemblet'
english=$( (printf '%s\n' "$english_band" "$english_text" "$english_help"
  tr '|' '\n' <<<"$english_notes") | sed 's/^ *//; s/ \[x\]$//; s/\\n.*//' | grep -v '^$' |
  grep -vxE "$same_in_both|Shopping" | sort -u)
german=$( (printf '%s\n' "$german_text" "$german_band" "$german_help"
  tr '|' '\n' <<<"$german_notes") | sed 's/^ *//; s/ \[x\]$//' | grep -v '^$' | sort -u)
left=$(comm -12 <(echo "$english") <(echo "$german"))
[[ -z $left ]] || fail "English under LANG=de_DE.UTF-8: $left"
for text in "Leere Notiz" "Notiztext" "Rückgängig" "Farbe" "Cremeweiß" "Auftauchen alle" \
  "Die Notizen tauchen alle 5 Minuten vorn auf. Klicken zum Anhalten." "Aufruf: pemblet"; do
  grep -qF "$text" <<<"$german" || fail "no '$text' under LANG=de_DE.UTF-8"
done

# The start's message box: a notes directory others can write to.
mkdir -p "$TEST_TMP/shared"
chmod 0777 "$TEST_TMP/shared"
PEMBLET_DATA_DIR=$TEST_TMP/shared LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 start_pemblet
wait_for_windows "$PEMBLET_PID" 1 30 >/dev/null
box_shown() { reader texts | grep -q 'Pemblet kann nicht starten'; }
wait_until box_shown || fail "the start's message box is not German: $(reader texts 2>&1)"
box=$(reader texts)
log "the start's box:"$'\n'"$box"
grep -qF 'Notizen werden nicht in' <<<"$box" || fail "the box does not say why in German"
! grep -qE 'cannot|Pemblet keeps notes' <<<"$box" || fail "English in the start's box: $box"
xdotool key Return
wait_for_exit "$PEMBLET_PID" 30
grep -qF 'pemblet: Notizen werden nicht in' "$PEMBLET_LOG" ||
  fail "the start's line is not German: $(cat "$PEMBLET_LOG")"
log "ok"
