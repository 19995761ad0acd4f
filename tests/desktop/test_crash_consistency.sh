# Killed at any moment while the user types, the program leaves a notes file
# that decodes and holds every note, the typed one with its text as it was
# after some keystroke, never a mixture of two saves; so does the next start,
# which puts in place a whole save that the kill cut short before its swap.
# Temporary files that the kills leave behind do not pile up in the notes
# directory.
source "$(dirname "$0")/lib.sh"

ROUNDS=${CRASH_ROUNDS:-50}
BUDGET_SECONDS=${CRASH_SECONDS:-40}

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

# The checker reads the name of a file holding what was typed, one a line,
# and compares the notes file with the one before the round (before.json):
# every note as it was but the last, whose text must have grown by a prefix of
# what was typed. It answers "ok K", K being how many typed characters the
# file holds, or "bad WHY". One process serves every round: starting Python
# takes longer than the check.
cat >"$TEST_TMP/check.py" <<'EOF'
import json, sys

def load(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))

def check(notes_path, before_path, typed_path):
    try:
        now = load(notes_path)
    except Exception as e:
        return "the notes file does not decode: %s" % e
    before = load(before_path)
    with open(typed_path, encoding="utf-8") as f:
        typed = f.read()
    ids = [n.get("id") for n in now] if isinstance(now, list) else now
    if ids != [n["id"] for n in before]:
        return "the notes file holds the ids %r, expected %r" % (ids, [n["id"] for n in before])
    for n, b in zip(now[:-1], before[:-1]):
        if n != b:
            return ("note %s changed: text of %d characters (was %d), frame %r (was %r)"
                    % (b["id"], len(n["text"]), len(b["text"]), n["frame"], b["frame"]))
    last, was = now[-1], before[-1]
    if last["frame"] != was["frame"]:
        return "the typed note's frame is %r, expected %r" % (last["frame"], was["frame"])
    text, want = last["text"], was["text"] + typed
    grown = text[len(was["text"]):]
    if not text.startswith(was["text"]) or not typed.startswith(grown):
        at = next((i for i, (a, b) in enumerate(zip(text, want)) if a != b),
                  min(len(text), len(want)))
        return ("the typed note's text is not its text before the round plus a prefix of what "
                "was typed: %d characters, the first difference at %d: %r, expected %r"
                % (len(text), at, text[at:at + 40], want[at:at + 40]))
    return len(grown)

notes_path, before_path = sys.argv[1:3]
for line in sys.stdin:
    result = check(notes_path, before_path, line.rstrip("\n"))
    print("ok %d" % result if isinstance(result, int) else "bad " + result.replace("\n", " "),
          flush=True)
EOF
coproc CHECKER { exec python3 "$TEST_TMP/check.py" "$NOTES_FILE" "$TEST_TMP/before.json"; }
_started_pids+=("$CHECKER_PID")

# check_notes WHEN TYPED_FILE: prints how many characters of TYPED_FILE the
# notes file holds; fails when it is not as it should be.
check_notes() {
  local reply
  echo "$2" >&"${CHECKER[1]}"
  read -r reply <&"${CHECKER[0]}" || fail "$1: the checker ended"
  [[ $reply == "ok "* ]] || fail "$1: ${reply#bad }"
  echo "${reply#ok }"
}

# temporary_files: what a save leaves beside the notes file while it runs, by
# name: a leading dot and a word no person chooses.
temporary_files() {
  find "$PEMBLET_DATA_DIR" -maxdepth 1 -name '.notes.json.pemblet-*' -printf '%f\n' | sort
}

# said_besides_cut_short: what the program said on standard error besides
# that it put in place a save cut short before its swap.
cut_short="was cut short before it took the file's place; it takes it now"
said_besides_cut_short() { grep -vF "$cut_short" "$PEMBLET_ERR" || true; }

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
  xdotool keyup --delay 0 $keys
}

saved_rounds=0
kills=0
finished=0
: >"$TEST_TMP/typed"
for ((round = 1; round <= ROUNDS; round++)); do
  # Bounded on a busy machine: fewer kills rather than a run of minutes.
  if ((SECONDS > BUDGET_SECONDS && round > 10)); then
    log "stopping after $((round - 1)) kills: ${BUDGET_SECONDS}s have passed"
    break
  fi
  start_on_notes
  # What the start opened: the file the kill left, or the save it cut short.
  if grep -qF "$cut_short" "$PEMBLET_ERR"; then
    finished=$((finished + 1))
    check_notes "after start $_pemblet_runs" "$TEST_TMP/typed" >/dev/null
  fi
  cp "$NOTES_FILE" "$TEST_TMP/before.json"
  xdotool key ctrl+End
  # Unshifted keys only, so no shift state can be lost on the way.
  printf 'r%d ' "$round" >"$TEST_TMP/typed"
  for ((i = 0; i < 8; i++)); do printf 'the quick brown fox/jumps over the lazy dog. ' ; done >>"$TEST_TMP/typed"
  _spawn "$TEST_TMP/xdotool.log" xdotool type --delay 5 --file "$TEST_TMP/typed"
  typist=$!
  sleep "0.$(printf '%03d' $((RANDOM % 351 + 50)))"
  kill -KILL "$PEMBLET_PID"
  wait_for_exit "$PEMBLET_PID"
  kill -KILL "$typist"
  wait "$typist" 2>/dev/null || true
  release_keys "$TEST_TMP/typed"
  [[ -z $(said_besides_cut_short) ]] || fail "start $_pemblet_runs said: $(cat "$PEMBLET_ERR")"
  k=$(check_notes "after kill $round" "$TEST_TMP/typed")
  ((k == 0)) || saved_rounds=$((saved_rounds + 1))
  kills=$round
done
log "$kills kills, $saved_rounds after a saved keystroke, $finished saves cut short put in place; temporary files left: $(temporary_files | tr '\n' ' ')"
[[ $saved_rounds -gt 0 ]] || fail "no kill came after a saved keystroke; nothing was tested"

# A normal run after the kills: start, type, quit. Besides what the kills may
# have left, a temporary file as the atomic write names it, cut short as a kill
# during a save leaves it, and a copy the user made, which stays.
head -c 1000 "$NOTES_FILE" >"$PEMBLET_DATA_DIR/.notes.json.pemblet-writing-Zq81xTab12CD"
chmod 600 "$PEMBLET_DATA_DIR/.notes.json.pemblet-writing-Zq81xTab12CD" # as the atomic write makes it
cp "$NOTES_FILE" "$PEMBLET_DATA_DIR/notes.json.Zq81xT"
chmod 600 "$PEMBLET_DATA_DIR/notes.json.Zq81xT"
start_on_notes
if grep -qF "$cut_short" "$PEMBLET_ERR"; then
  check_notes "after the last start" "$TEST_TMP/typed" >/dev/null
fi
cp "$NOTES_FILE" "$TEST_TMP/before.json"
xdotool key ctrl+End
printf ' end' >"$TEST_TMP/typed"
xdotool type --delay 20 --file "$TEST_TMP/typed"
expect_notes 'notes[-1]["text"].endswith(" end")' True "the last note after typing ' end'"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(check_notes "after the normal run" "$TEST_TMP/typed")" 4 "characters saved in the normal run"
[[ -z $(said_besides_cut_short) ]] || fail "the normal run said: $(cat "$PEMBLET_ERR")"
left=$(temporary_files)
[[ -z $left ]] || fail "temporary files left in the notes directory after a normal run: $(tr '\n' ' ' <<<"$left")"
[[ -f $PEMBLET_DATA_DIR/notes.json.Zq81xT ]] || fail "the user's copy notes.json.Zq81xT was removed"
[[ -z $(find "$PEMBLET_DATA_DIR" -name 'notes.json.conflict-*') ]] ||
  fail "the kills left conflict copies of the program's own versions: $(ls -A "$PEMBLET_DATA_DIR")"
log "ok"
