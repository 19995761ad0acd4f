# The icon is a well-formed, square SVG that renders at the sizes desktops ask for.
source "$(dirname "$0")/lib.sh"
need rsvg-convert librsvg2-bin

# png_size FILE: width and height from the PNG header.
png_size() {
  local header
  header=$(od -An -tx1 -j12 -N12 "$1" | tr -d ' \n')
  [[ ${header:0:8} == 49484452 ]] || fail "$1 is not a PNG"
  echo "$((16#${header:8:8}))x$((16#${header:16:8}))"
}

for size in 16 24 32 48 256; do
  png=$TEST_TMP/pemblet-$size.png
  # Only the width is given: a drawing that is not square comes out with another height.
  out=$(rsvg-convert -w "$size" -o "$png" "$PACKAGING_DIR/pemblet.svg" 2>&1) \
    || fail "rsvg-convert cannot render pemblet.svg at $size px: $out"
  [[ -z $out ]] || fail "rsvg-convert complains at $size px: $out"
  expect_eq "$(png_size "$png")" "${size}x$size" "size of the $size px render"
done

log "ok"
