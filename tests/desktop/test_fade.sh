# Under a compositing manager, a rise makes the note transparent and fades it
# back in over about 1.4 s, slowly at the start and at the end.
source "$(dirname "$0")/lib.sh"

start_desktop
start_compositor
start_pemblet --rise-every 3
note=$(wait_for_windows "$PEMBLET_PID" 1)
expect_geometry "$note" "600 340 240 220" "first note"

# Sample the opacity of the note's own X window (where the fade is set)
# until one whole fade went by: a low value after an opaque one, then opaque
# again. The first rise comes 3 s after the launch.
samples=$TEST_TMP/opacity
: >"$samples"
start=$EPOCHREALTIME
state=before
while [[ $state != finished ]]; do
  now=$EPOCHREALTIME
  awk -v a="$start" -v b="$now" 'BEGIN { exit !(b - a < 12) }' ||
    fail "no whole fade within 12 s; opacity samples (seconds, opacity): $(tr '\n' ' ' <"$samples")"
  value=$(window_opacity "$note") || fail "cannot read the opacity of the note's window $note"
  echo "$now $value" >>"$samples"
  case $state in
    before) [[ $value == 1.000000 ]] && state=opaque ;;
    opaque) awk -v v="$value" 'BEGIN { exit !(v < 0.1) }' && state=fading ;;
    fading) [[ $value == 1.000000 ]] && state=finished ;;
  esac
  sleep 0.05
done
log "opacity samples (seconds, opacity): $(tr '\n' ' ' <"$samples")"

# The fade runs from the first low sample to the first opaque one after it.
# Its pace is compared over fifths of that time, the opacity in between read
# off the samples by linear interpolation. An even fade gains about as much
# in the first and the last fifth as in the middle one; easing in and out,
# each end gains less than 0.6 of the middle (about a quarter when sampled
# finely).
verdict=$(awk '
  { t[NR] = $1; v[NR] = $2; text[NR] = $2 }
  function at(f,   x, j) {
    x = t[lo] + f * (t[hi] - t[lo])
    for (j = lo; j < hi && t[j + 1] < x; j++) {}
    if (j == hi) return v[hi]
    return v[j] + (v[j + 1] - v[j]) * (x - t[j]) / (t[j + 1] - t[j])
  }
  END {
    for (i = 2; i <= NR; i++) if (v[i] < 0.1 && v[i - 1] == 1) { lo = i; break }
    for (i = lo + 1; i <= NR; i++) if (v[i] == 1) { hi = i; break }
    if (!lo || !hi) { print "no fade among the samples"; exit }
    for (i = lo + 1; i <= hi; i++)
      if (v[i] < v[i - 1] - 0.002) { printf "the opacity fell from %s to %s\n", v[i - 1], v[i]; exit }
    distinct = 0
    for (i = lo + 1; i < hi; i++)
      if (v[i] > v[lo] && !(text[i] in seen)) { seen[text[i]] = 1; distinct++ }
    if (distinct < 5) { printf "only %d intermediate opacities between %s and opaque\n", distinct, v[lo]; exit }
    d = t[hi] - t[lo]
    if (d < 1.0 || d > 2.2) { printf "the fade took %.2f s, expected about 1.4 s\n", d; exit }
    first = at(0.2) - at(0); middle = at(0.6) - at(0.4); last = at(1) - at(0.8)
    if (!(first < 0.6 * middle && last < 0.6 * middle)) {
      printf "not slow at both ends: opacity gained %.3f in the first fifth, %.3f in the middle one, %.3f in the last\n", first, middle, last
      exit
    }
    printf "ok: fade of %.2f s through %d opacities; fifths gained %.3f, %.3f, %.3f\n", d, distinct, first, middle, last
  }' "$samples")
log "$verdict"
[[ $verdict == ok:* ]] || fail "$verdict; samples (seconds, opacity): $(tr '\n' ' ' <"$samples")"

is_running "$COMPOSITOR_PID" || fail "xcompmgr exited during the fade: $(cat "$TEST_TMP/xcompmgr.log")"
is_running "$PEMBLET_PID" || fail "pemblet exited"
