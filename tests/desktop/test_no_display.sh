# Without a usable display the program answers --help and --version, and
# otherwise says so in one line and exits 1 instead of aborting.
source "$(dirname "$0")/lib.sh"

out=$TEST_TMP/out
err=$TEST_TMP/err

# run [VAR=VALUE...] ARGS...: runs the program with at most 20 s to finish,
# leaving its status in STATUS and its output in $out and $err.
run() {
  local envs=()
  while (($#)) && [[ $1 == *=* ]]; do
    envs+=("$1")
    shift
  done
  STATUS=0
  env "${envs[@]}" timeout 20 "$PEMBLET" "$@" </dev/null >"$out" 2>"$err" || STATUS=$?
  ((STATUS != 124)) || fail "'pemblet $*' did not finish within 20 s"
}

lines() { grep -c '' "$1" || true; }

for option in --help --version; do
  run "$option"
  expect_eq "$STATUS" 0 "exit status of $option without a display"
  [[ -s $out ]] || fail "$option without a display printed nothing on standard output"
done
grep -qE '[0-9]+\.[0-9]+' "$out" || fail "--version printed no version number: $(cat "$out")"

for display in "" :99999; do
  if [[ -z $display ]]; then
    what="without DISPLAY"
    run
  else
    what="with DISPLAY=$display"
    run DISPLAY="$display"
  fi
  ((STATUS != 134 && STATUS != 139)) || fail "$what the program crashed (status $STATUS): $(cat "$err")"
  expect_eq "$STATUS" 1 "exit status $what"
  expect_eq "$(lines "$err")" 1 "lines on standard error $what ($(cat "$err"))"
  [[ -n $(tr -d '[:space:]' <"$err") ]] || fail "$what the message on standard error is blank"
done

# The same lines in the user's language: each display missing in its own way, under de_DE.
german=(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8)
while IFS='|' read -r settings said; do
  read -r -a envs <<<"$settings"
  run "${german[@]}" "${envs[@]}"
  expect_eq "$STATUS" 1 "exit status with ${envs[*]} under de_DE"
  expect_eq "$(cat "$err")" "$said" "the line with ${envs[*]} under de_DE"
done <<'EOF2'
DISPLAY=|pemblet: keine Anzeige, auf der Notizen erscheinen können (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt)
DISPLAY=:99999|pemblet: die X-Anzeige „:99999“ kann nicht geöffnet werden
QT_QPA_PLATFORM=xcb DISPLAY=|pemblet: QT_QPA_PLATFORM verlangt X11, aber DISPLAY ist nicht gesetzt
WAYLAND_DISPLAY=nowhere|pemblet: die Wayland-Anzeige „nowhere“ ist nicht erreichbar
EOF2
log "ok"
