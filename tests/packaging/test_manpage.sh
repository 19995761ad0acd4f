# The man page renders without a single warning, has the usual sections, carries the project
# version, and describes every option that --help lists.
source "$(dirname "$0")/lib.sh"
: "${PEMBLET:?set PEMBLET to the pemblet binary}"
need groff groff-base

page=$PACKAGING_DIR/pemblet.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on pemblet.1: $warnings"
[[ -z $warnings ]] || fail "groff warns about pemblet.1: $warnings"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES SIGNALS "EXIT STATUS"; do
  grep -qxE "\.SH \"?$section\"?" "$page" || fail "pemblet.1 has no $section section"
done

title=$(grep -m1 '^\.TH ' "$page")
[[ $title == *"\"Pemblet $VERSION\""* ]] || fail "the .TH line does not name Pemblet $VERSION: $title"

rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | sed 's/‐$//' | tr -d '\n')
help=$(timeout 20 "$PEMBLET" --help </dev/null) || fail "pemblet --help failed"
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[[ -n $options ]] || fail "pemblet --help lists no option: $help"
for option in $options; do
  [[ $rendered == *"$option"* ]] || fail "the man page does not describe $option"
done
for variable in $(grep -oE '\b[A-Z][A-Z_]+_[A-Z]+\b' <<<"$help" | sort -u); do
  [[ $rendered == *"$variable"* ]] || fail "the man page does not describe $variable"
done

log "ok"
