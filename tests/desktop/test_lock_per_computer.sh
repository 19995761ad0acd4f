# The lock that keeps one Pemblet per notes directory is each computer's own. A pemblet.lock that a
# sync tool brought into the notes directory from another computer (or an older Pemblet left
# there) neither stops a start nor is removed. On one computer, a start through another path to
# the notes of a running Pemblet (a link, a bind mount), with or without XDG_RUNTIME_DIR, still
# finds them held: with the running one's socket gone, so that only the lock stands between
# them, it says which process holds them and which lock to remove, and starts nothing.
source "$(dirname "$0")/lib.sh"

start_desktop
mkdir -m 0700 "$PEMBLET_DATA_DIR"
write_notes_file '[{"id":"6B1D2C9E-3F4A-4B5C-8D7E-1A2B3C4D5E6F","text":"written on the laptop","frame":"{{600, 340}, {240, 220}}"}]'
# As the laptop's Pemblet wrote it, naming a process whose number happens to be alive here.
synced=$PEMBLET_DATA_DIR/pemblet.lock
printf '%s\npemblet\nlaptop\n0123456789abcdef0123456789abcdef\n01234567-89ab-cdef-0123-456789abcdef\n' \
  $$ >"$synced"
synced_sum=$(sha256sum <"$synced")

start_pemblet_apart
note=$(wait_for_windows "$PEMBLET_PID" 1 30) || fail "the synced-in lock stopped the start"
expect_notes '[n["text"] for n in notes]' "['written on the laptop']" "the notes restored"
[[ ! -s $PEMBLET_ERR ]] || fail "the start said: $(cat "$PEMBLET_ERR")"
expect_eq "$(sha256sum <"$synced")" "$synced_sum" "the synced-in lock while Pemblet runs"
mapfile -t locks < <(lock_files)
for lock in "${locks[@]}"; do
  [[ -f $lock ]] || fail "the running Pemblet holds no lock at $lock: $(ls -A "$(dirname "$lock")")"
done

# Only the lock is left to stop a later start: the running one's socket goes.
rm -f "$XDG_RUNTIME_DIR/$(instance_name)"
ln -s "$PEMBLET_DATA_DIR" "$TEST_TMP/link"
paths=("$TEST_TMP/link" "$TEST_TMP/link" "$PEMBLET_DATA_DIR")
runtimes=(with without without)
bound=$TEST_TMP/bound
mkdir "$bound"
if mount --bind "$PEMBLET_DATA_DIR" "$bound" 2>/dev/null; then
  _mounts+=("$bound")
  paths+=("$bound")
  runtimes+=(with)
else
  log "SKIP the bind mount: this user may not mount (the tests run as root)"
fi
notes_sum=$(sha256sum <"$NOTES_FILE")
for i in "${!paths[@]}"; do
  path=${paths[i]}
  what="a start through $path, ${runtimes[i]} XDG_RUNTIME_DIR"
  unset=(-u DISPLAY)
  if [[ ${runtimes[i]} == without ]]; then unset+=(-u XDG_RUNTIME_DIR); fi
  status=0
  env "${unset[@]}" PEMBLET_DATA_DIR="$path" timeout 30 "$PEMBLET" </dev/null >/dev/null \
    2>"$TEST_TMP/later.err" || status=$?
  said=$(cat "$TEST_TMP/later.err")
  log "$what: exit $status: $said"
  expect_eq "$status" 1 "exit status of $what"
  expect_eq "$(grep -c . <<<"$said")" 1 "lines said by $what"
  for part in "the notes in $path are held by process $PEMBLET_PID" "remove ${locks[0]}"; do
    [[ $said == *"$part"* ]] || fail "$what does not say '$part': $said"
  done
  is_running "$PEMBLET_PID" || fail "the running Pemblet ended after $what"
  expect_eq "$(windows_of "$PEMBLET_PID")" "$note" "the running Pemblet's windows after $what"
  expect_eq "$(sha256sum <"$NOTES_FILE")" "$notes_sum" "the notes file after $what"
done

activate_window "$note" "the note before Ctrl+Q"
xdotool key ctrl+q
wait_for_exit "$PEMBLET_PID"
expect_eq "$EXIT_STATUS" 0 "exit status after Ctrl+Q"
expect_eq "$(sha256sum <"$synced")" "$synced_sum" "the synced-in lock after Pemblet ended"
for lock in "${locks[@]}"; do
  [[ ! -e $lock ]] || fail "the lock $lock was left after Ctrl+Q"
done
log "ok"
