# Other paths to the notes directory of a running Pemblet: a start through a symbolic link or a
# bind mount of it is handed over, with or without XDG_RUNTIME_DIR, as it finds the same lock. A
# start that cannot reach the running one (it has no XDG_RUNTIME_DIR, the running one listens
# there) says what holds the notes and what it found, and starts nothing.
source "$(dirname "$0")/lib.sh"

# second_start NAME WHAT NOTES [env ARGS]: a later start on the notes directory NOTES; its exit
# status in SECOND_STATUS, what it said in $TEST_TMP/NAME.err, the dynamic loader's log of it in
# $TEST_TMP/NAME.libs.*.
second_start() {
  local name=$1 what=$2 notes=$3
  shift 3
  SECOND_STATUS=0
  env "$@" PEMBLET_DATA_DIR="$notes" LD_DEBUG=libs LD_DEBUG_OUTPUT="$TEST_TMP/$name.libs" \
    timeout 30 "$PEMBLET" </dev/null >/dev/null 2>"$TEST_TMP/$name.err" || SECOND_STATUS=$?
  log "$what: exit $SECOND_STATUS $(cat "$TEST_TMP/$name.err")"
}

# hands_over NAME WHAT NOTES COUNT [env ARGS]: the start ends with 0, silent, before any Qt library
# is loaded (the launcher names the same socket as the running program), and the running one shows
# COUNT notes.
hands_over() {
  local name=$1 what=$2 notes=$3 count=$4
  shift 4
  second_start "$name" "$what" "$notes" "$@"
  expect_eq "$SECOND_STATUS" 0 "exit status of $what"
  [[ ! -s $TEST_TMP/$name.err ]] || fail "$what said: $(cat "$TEST_TMP/$name.err")"
  ls "$TEST_TMP/$name.libs".* >/dev/null 2>&1 || fail "the dynamic loader logged nothing for $what"
  ! cat "$TEST_TMP/$name.libs".* | grep -q libQt6 || fail "$what loaded Qt before handing over"
  wait_for_windows "$PEMBLET_PID" "$count" >/dev/null || fail "$what opened no note"
}

start_desktop
mkdir -m 0700 "$PEMBLET_DATA_DIR"
ln -s "$PEMBLET_DATA_DIR" "$TEST_TMP/link"
bound=$TEST_TMP/bound
mkdir "$bound"
if mount --bind "$PEMBLET_DATA_DIR" "$bound" 2>/dev/null; then
  _mounts+=("$bound")
else
  bound=
  log "SKIP the bind mount cases: this user may not mount (they run as root)"
fi

for runtime in with without; do
  unset=()
  if [[ $runtime == without ]]; then
    # The running one too: its socket lies in the notes directory.
    unset XDG_RUNTIME_DIR
    unset=(-u XDG_RUNTIME_DIR)
  fi
  start_pemblet_apart
  wait_for_windows "$PEMBLET_PID" 1 >/dev/null
  hands_over "link-$runtime" "a start through a link, $runtime XDG_RUNTIME_DIR" \
    "$TEST_TMP/link" 2 "${unset[@]}"
  if [[ -n $bound ]]; then
    hands_over "bound-$runtime" "a start through a bind mount, $runtime XDG_RUNTIME_DIR" \
      "$bound" 3 "${unset[@]}"
  fi
  if [[ $runtime == with ]]; then
    # The running one listens in XDG_RUNTIME_DIR, where a start without it does not look. Without
    # a display it says so on standard error alone (test_start_problems shows its message box).
    second_start plain "a start without XDG_RUNTIME_DIR" "$PEMBLET_DATA_DIR" -u XDG_RUNTIME_DIR \
      -u DISPLAY
    expect_eq "$SECOND_STATUS" 1 "exit status of a start that cannot reach the running one"
    said=$(cat "$TEST_TMP/plain.err")
    expect_eq "$(grep -c . <<<"$said")" 1 "lines said by a start that cannot reach the running one"
    for part in "the notes in $PEMBLET_DATA_DIR are held by process $PEMBLET_PID" \
      "has no socket at $PEMBLET_DATA_DIR/pemblet-" "no XDG_RUNTIME_DIR" \
      "remove $(lock_files | head -n 1)"; do
      [[ $said == *"$part"* ]] || fail "the start without XDG_RUNTIME_DIR does not say '$part': $said"
    done
  fi
  kill -TERM "$PEMBLET_PID"
  wait_for_exit "$PEMBLET_PID"
  # The notes of this round go, so that the next counts its windows from one.
  rm -f "$NOTES_FILE"
done
log "ok"
