# Killed at any moment while the user types, the program leaves a notes file
# that decodes and holds every note, the typed one with its text as it was
# after some keystroke, never a mixture of two saves. Temporary files that
# the kills leave behind do not pile up in the notes directory.
source "$(dirname "$0")/lib.sh"

ROUNDS=${CRASH_ROUNDS:-50}

start_desktop
# A key held down by a descheduled xdotool must not repeat on a busy machine.
xset r off

# Three notes of 60, 80 and 100 KB: lines of words, with quotes, slashes,
# backslashes, tabs and non-ASCII letters, which the writer escapes or encodes.
python3 - "$TEST_TMP/start.json" <<'EOF'
import json, random, sys
random.seed(7)
words = ["milk", "eggs/bread", 'say "hi"', "back\\slash", "tab\there", "café", "ünïcödé",
         "日本語", "emoji 🗒", "call the bank", "water the plants", "{{1, 2}, {3, 4}}"]
notes = []
for i, (size, frame) in enumerate([(60000, "{{100, 500}, {240, 220}}"),
                                   (80000, "{{500, 400}, {240, 220}}"),
                                   (100000, "{{900, 300}, {240, 220}}")]):
    lines, length = [], 0
    while length < size:
        line = " ".join(random.choice(words) for _ in range(random.randint(3, 12)))
        lines.append(line)
        length += len(line.encode()) + 1
    notes.append({"id": "%08X-E4F5-4607-8819-2A3B4C5D6E7F" % (0xA0B1C2D3 + i),
                  "text": "\n".join(lines), "frame": frame})
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(notes, f, ensure_ascii=False, separators=(",", ":"))
EOF
mkdir -p "$PEMBLET_DATA_DIR"
cp "$TEST_TMP/start.json" "$NOTES_FILE"
cp "$TEST_TMP/start.json" "$TEST_TMP/before.json"

# check_after_kill TYPED_FILE: the notes file is the one before the round
# (before.json) with the last note's text grown by a prefix of what was typed;
# prints how many of the typed characters it holds.
check_after_kill() {
  python3 - "$NOTES_FILE" "$TEST_TMP/before.json" "$1" <<'EOF'
import json, sys
def load(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))
try:
    now = load(sys.argv[1])
except Exception as e:
    sys.exit("the notes file does not decode: %s" % e)
before = load(sys.argv[2])
typed = open(sys.argv[3], encoding="utf-8").read()
if not isinstance(now, list) or [n.get("id") for n in now] != [n["id"] for n in before]:
    sys.exit("the notes file holds the ids %r, expected %r"
             % ([n.get("id") for n in now] if isinstance(now, list) else now,
                [n["id"] for n in before]))
for n, b in zip(now[:-1], before[:-1]):
    if n != b:
        sys.exit("note %s changed: text of %d characters (was %d), frame %r (was %r)"
                 % (b["id"], len(n["text"]), len(b["text"]), n["frame"], b["frame"]))
last, was = now[-1], before[-1]
if last["frame"] != was["frame"]:
    sys.exit("the typed note's frame is %r, expected %r" % (last["frame"], was["frame"]))
text = last["text"]
grown = text[len(was["text"]):]
if not text.startswith(was["text"]) or not typed.startswith(grown):
    common = next((i for i, (a, b) in enumerate(zip(text, was["text"] + typed)) if a != b),
                  min(len(text), len(was["text"] + typed)))
    sys.exit("the typed note's text is not its text before the round plus a prefix of what was "
             "typed: %d characters, the first difference at %d: %r, expected %r"
             % (len(text), common, text[common:common + 40],
                (was["text"] + typed)[common:common + 40]))
print(len(grown))
EOF
}

# temporary_files: what QSaveFile leaves beside the notes file, by name.
temporary_files() {
  find "$PEMBLET_DATA_DIR" -maxdepth 1 -name 'notes.json.*' ! -name 'notes.json.unreadable-*' \
    -printf '%f\n' | sort
}

# start_on_notes: starts the program on the notes file and waits until the
# last note, the one typed into, holds the focus.
start_on_notes() {
  start_pemblet_apart
  local wins
  wins=$(wait_for_windows "$PEMBLET_PID" 3 30)
  typed_note=$(window_at "900 380 240 220" "$wins") || fail "the last note is not at 900,380"
  expect_focus "$typed_note" "the last note after start $_pemblet_runs"
}

# release_keys FILE: releases every key that typing FILE presses. xdotool
# killed between pressing a key and releasing it leaves the key down, and the
# X server then takes the next press of that key for a repeat and drops it.
release_keys() {
  local keys
  keys=$(grep -o . "$1" | sort -u | sed 's/^ $/space/; s|^/$|slash|; s/^\.$/period/' | tr '\n' ' ')
  # shellcheck disable=SC2086  # one argument per key
  xdotool keyup $keys
}

saved_rounds=0
most_left=0
for ((round = 1; round <= ROUNDS; round++)); do
  start_on_notes
  xdotool key ctrl+End
  # Unshifted keys only, so no shift state can be lost on the way.
  printf 'r%d ' "$round" >"$TEST_TMP/typed"
  for ((i = 0; i < 8; i++)); do printf 'the quick brown fox/jumps over the lazy dog. ' ; done >>"$TEST_TMP/typed"
  _spawn "$TEST_TMP/xdotool.log" xdotool type --delay 5 --file "$TEST_TMP/typed"
  typist=$!
  sleep "0.$(printf '%03d' $((RANDOM % 351 + 50)))"
  kill -KILL "$PEMBLET_PID"
  wait_for_exit "$PEMBLET_PID"
  _stop "$typist"
  release_keys "$TEST_TMP/typed"
  k=$(check_after_kill "$TEST_TMP/typed") || fail "after kill $round: see above"
  ((k == 0)) || saved_rounds=$((saved_rounds + 1))
  left=$(temporary_files | grep -c .) || true
  ((left <= most_left)) || most_left=$left
  cp "$NOTES_FILE" "$TEST_TMP/before.json"
done
log "$ROUNDS kills, $saved_rounds with typing saved; at most $most_left temporary file(s) left: $(temporary_files | tr '\n' ' ')"
[[ $saved_rounds -gt 0 ]] || fail "no kill came after a saved keystroke; nothing was tested"

# A normal run after the kills: start, type, quit.
start_on_notes
xdotool key ctrl+End
printf ' end' >"$TEST_TMP/typed"
xdotool type --delay 20 --file "$TEST_TMP/typed"
expect_notes 'notes[-1]["text"].endswith(" end")' True "the last note after typing ' end'"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(check_after_kill "$TEST_TMP/typed")" 4 "characters saved in the normal run"
[[ ! -s $PEMBLET_ERR ]] || fail "the normal run said: $(cat "$PEMBLET_ERR")"
left=$(temporary_files)
[[ -z $left ]] || fail "temporary files left in the notes directory after a normal run: $(tr '\n' ' ' <<<"$left")"
log "ok"
