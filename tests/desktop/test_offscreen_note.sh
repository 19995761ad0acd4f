# A note saved on no screen comes back centred on the screen, keeping its
# size; the notes file keeps the saved frame until the note changes. Whatever
# the frame, the note's band is on the screen, so it can be moved and closed.
source "$(dirname "$0")/lib.sh"

start_desktop

saved='[{"id":"D3E4F5A6-B7C8-4930-BB4C-5D6E7F8091A2","text":"from the old monitor","frame":"{{5000, 5000}, {240, 220}}"}]'
write_notes_file "$saved"
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "note restored from off the screen"
expect_focus "$note" "note restored from off the screen"
expect_file "$NOTES_FILE" "$saved" "notes file after the restore"

xdotool key ctrl+End
xdotool type "!"
expect_notes '[(n["id"], n["text"], n["frame"]) for n in notes]' \
  "[('D3E4F5A6-B7C8-4930-BB4C-5D6E7F8091A2', 'from the old monitor!', '{{600, 340}, {240, 220}}')]" \
  "notes file after typing into the note"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"

# A note partly on the screen stays where it was saved: nothing pulls it in.
partly='[{"id":"E4F5A6B7-C8D9-4A41-8C5D-6E7F8091A2B3","text":"","frame":"{{-200, 300}, {240, 220}}"}]'
write_notes_file "$partly"
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "-200 380 240 220" "note restored partly off the screen"
expect_file "$NOTES_FILE" "$partly" "notes file after restoring a note partly off the screen"

# openbox keeps part of a window on the screen: it moves a note that lies almost wholly off it
# as it maps it. That is not the user's doing, so the file keeps the saved frame until the next
# change, which saves what is on screen.
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
mostly='[{"id":"F5A6B7C8-D9EA-4B52-8D6E-7F8091A2B3C4","text":"","frame":"{{-236, 300}, {240, 220}}"}]'
write_notes_file "$mostly"
start_pemblet
note=$(wait_for_windows "$PEMBLET_PID" 1)
wait_until eval '[[ $(window_geometry "$note") != "-236 380 240 220" ]]' ||
  fail "openbox left the note almost wholly off the screen"
read -r placed_x _ <<<"$(window_geometry "$note")"
# The placing is over well within three seconds; the file must not have changed meanwhile.
for ((i = 0; i < 30; i++)); do
  expect_file "$NOTES_FILE" "$mostly" "notes file while the window manager places the note"
  sleep 0.1
done
xdotool type "x"
expect_notes 'notes[0]["frame"]' "{{$placed_x, 300}, {240, 220}}" "notes file after typing"

xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"

# Frames too large for the screen, saved low on it: each opens with its band at the screen's top,
# where the note can be dragged by it, and the file keeps the saved frame until the user moves it.
for frame in "{{100, 500}, {1000000000, 1000000000}}" "{{100, 500}, {2800, 1700}}"; do
  large='[{"id":"A6B7C8D9-EAFB-4C63-9E7F-8091A2B3C4D5","text":"large","frame":"'$frame'"}]'
  write_notes_file "$large"
  start_pemblet
  note=$(wait_for_windows "$PEMBLET_PID" 1)
  wait_until eval '(($(window_geometry "$note" | cut -d" " -f2) >= 0))' ||
    fail "the note saved at $frame has its band off the screen: $(window_geometry "$note")"
  read -r x y _ <<<"$(window_geometry "$note")"
  expect_eq "$y" 0 "the top of the note saved at $frame"
  xdotool key ctrl+End
  xdotool type "!"
  expect_notes '[(n["text"], n["frame"]) for n in notes]' "[('large!', '$frame')]" \
    "notes file after typing into the note saved at $frame"
  # Dragged down by its band: moved, and saved where it now is.
  xdotool mousemove $((x + 200)) 10 mousedown 1
  sleep 0.2
  xdotool mousemove $((x + 220)) 60
  sleep 0.1
  xdotool mousemove $((x + 240)) 110
  sleep 0.2
  xdotool mouseup 1
  wait_until eval '[[ $(notes_query "notes[0][\"frame\"]") != "$frame" ]]' ||
    fail "the note saved at $frame could not be dragged by its band"
  xdotool key ctrl+q
  wait_for_exit "$PEMBLET_PID"
done
