# Quitting and starting again brings the notes back where they were, the last
# one in front and active; restoring a prepared file keeps its stacking order
# and texts and writes nothing.
source "$(dirname "$0")/lib.sh"

start_desktop

# Two notes with their own texts, the first one moved away.
start_pemblet
first=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$first" "600 340 240 220" "first note"
expect_focus "$first" "first note"
xdotool type --delay 30 "first note"
expect_notes '[n["text"] for n in notes]' "['first note']" "notes file after typing in the first note"

xdotool key ctrl+n
both=$(wait_for_windows "$PEMBLET_PID" 2)
second=$(grep -vx "$first" <<<"$both") || fail "the first note is gone after Ctrl+N"
expect_geometry "$second" "628 368 240 220" "second note"
expect_focus "$second" "second note"
xdotool type --delay 30 "second note"
expect_notes '[n["text"] for n in notes]' "['first note', 'second note']" \
  "notes file after typing in the second note"

xdotool windowmove "$first" 100 120
expect_geometry "$first" "100 120 240 220" "first note after the move"
expect_notes '[n["frame"] for n in notes]' \
  "['$(frame_of "100 120 240 220")', '$(frame_of "628 368 240 220")']" "notes file after the move"
ids=$(notes_query '[n["id"] for n in notes]')
saved=$(notes_query '[(n["id"], n["text"], n["frame"]) for n in notes]')

expect_focus "$second" "second note after moving the first"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(notes_query '[(n["id"], n["text"], n["frame"]) for n in notes]')" "$saved" \
  "notes file after Ctrl+Q"

start_pemblet
wins=$(wait_for_windows "$PEMBLET_PID" 2)
lower=$(window_at "100 120 240 220" "$wins") || fail "the first note did not come back at 100,120"
last=$(window_at "628 368 240 220" "$wins") || fail "the second note did not come back at 628,368"
expect_active "$last" "restored second note"
expect_focus "$last" "restored second note"
expect_eq "$(stacking | grep -xE "$lower|$last" | tr '\n' ' ')" "$lower $last " \
  "stacking of the restored notes"
expect_eq "$(notes_query '[n["id"] for n in notes]')" "$ids" "ids after the restore"
expect_eq "$(notes_query '[(n["id"], n["text"], n["frame"]) for n in notes]')" "$saved" \
  "notes file after the restore"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q on the restored notes"

# A prepared file of three records, each at its own place, not in the form
# that the program writes (white space, member order, a plain slash), so that
# any save shows in the file.
geometries=("100 100 240 220" "400 200 260 230" "700 300 280 240")
write_notes_file "[
  {\"id\": \"0F0E0D0C-0B0A-4908-8706-050403020100\", \"text\": \"line one\\nline two\", \"frame\": \"$(frame_of "${geometries[0]}")\"},
  {\"frame\": \"$(frame_of "${geometries[1]}")\", \"id\": \"1F1E1D1C-1B1A-4918-8716-151413121110\", \"text\": \"say \\\"hi\\\"\"},
  {\"id\": \"2F2E2D2C-2B2A-4928-8726-252423222120\", \"text\": \"milk/eggs\", \"frame\": \"$(frame_of "${geometries[2]}")\"}
]
"
cp "$NOTES_FILE" "$TEST_TMP/prepared.json"
prepared_places=$(notes_query '[(n["id"], n["frame"]) for n in notes]')
expect_eq "$(notes_query '[n["text"] for n in notes]')" "['line one\\nline two', 'say \"hi\"', 'milk/eggs']" \
  "texts of the prepared file"

start_pemblet
wins=$(wait_for_windows "$PEMBLET_PID" 3)
order=()
for g in "${geometries[@]}"; do
  order+=("$(window_at "$g" "$wins")") || fail "no restored note at '$g'"
done
expect_active "${order[2]}" "the last record's note"
expect_focus "${order[2]}" "the last record's note"
expect_eq "$(stacking | grep -xE "${order[0]}|${order[1]}|${order[2]}" | tr '\n' ' ')" \
  "${order[0]} ${order[1]} ${order[2]} " "stacking of the restored notes, bottom to top"
cmp -s "$NOTES_FILE" "$TEST_TMP/prepared.json" ||
  fail "restoring changed the notes file: it holds '$(cat "$NOTES_FILE")'"

# An edit writes the texts that the notes came back with.
xdotool key ctrl+End
xdotool type --delay 30 "!"
expect_notes '[n["text"] for n in notes]' "['line one\\nline two', 'say \"hi\"', 'milk/eggs!']" \
  "texts after typing into the last note"
expect_notes '[(n["id"], n["frame"]) for n in notes]' "$prepared_places" "ids and frames after typing"
is_running "$PEMBLET_PID" || fail "pemblet exited after the restore"

# A frame smaller than a note can be made by hand comes back as it was, and is saved so.
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
write_notes_file '[{"id":"S1","text":"small","frame":"{{700, 100}, {50, 40}}"}]'
start_pemblet
small=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$small" "700 760 50 40" "the small note"
expect_focus "$small" "the small note"
xdotool key ctrl+End
xdotool type --delay 30 "!"
expect_notes '[(n["text"], n["frame"]) for n in notes]' "[('small!', '{{700, 100}, {50, 40}}')]" \
  "the small note after typing"

# A task bar shows a note's title as the window's name: neither a right-to-left override nor a
# NUL reaches it.
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
write_notes_file '[{"id":"T1","text":"\u202egnp.exe\u0000 secret\nsecond","frame":"{{700, 100}, {240, 220}}"}]'
start_pemblet
titled=$(wait_for_windows "$PEMBLET_PID" 1)
wait_until title_is "$titled" "gnp.exe secret" ||
  fail "the note is called $(xprop -id "$titled" _NET_WM_NAME | od -c | head -3)"
