# shellcheck shell=bash disable=SC2034  # BUILD_DIR and the others are for the test scripts
# Harness for the packaging tests, sourced by each test script with the build directory, the
# source directory and the project version as arguments. Gives the script a scratch directory
# that is removed on exit, and the checks that an installed tree must pass.

set -euo pipefail

(($# == 3)) || { echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION" >&2; exit 2; }
BUILD_DIR=$1
SOURCE_DIR=$2
VERSION=$3
PACKAGING_DIR=$SOURCE_DIR/packaging
# The application's id: the desktop entry's and the AppStream metadata's name.
APP_ID=io.github.pemblet.pemblet

TEST_NAME=$(basename "$0" .sh)
TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pemblet-$TEST_NAME.XXXXXX")
trap 'rm -rf "$TEST_TMP"' EXIT
export LC_ALL=C.UTF-8
# --version must answer without a display, as it does at a login or in a package build.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

log() { echo "[$TEST_NAME] $*" >&2; }

fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}

# expect_eq ACTUAL EXPECTED WHAT
expect_eq() {
  [[ $1 == "$2" ]] || fail "$3: got '$1', expected '$2'"
}

# need COMMAND PACKAGE: fails with the package to install when COMMAND is missing.
need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (Debian package $2)"
}

# desktop_value FILE KEY: the value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
  sed -n '/^\[Desktop Entry\]$/,/^\[/{s/^'"$2"'=//p}' "$1"
}

# check_version BINARY: the binary answers --version with the project version.
check_version() {
  local out status=0
  out=$(timeout 20 "$1" --version </dev/null 2>&1) || status=$?
  expect_eq "$status" 0 "exit status of $1 --version"
  expect_eq "$out" "pemblet $VERSION" "output of $1 --version"
}

# check_tree PREFIX: PREFIX holds every installed file, each with its mode, the data files
# equal to those in the source tree, and a binary that answers --version.
check_tree() {
  local prefix=$1 file
  local -A sources=(
    [share/applications/$APP_ID.desktop]=$APP_ID.desktop
    [share/metainfo/$APP_ID.metainfo.xml]=$APP_ID.metainfo.xml
    [share/pemblet/pemblet-autostart.desktop]=pemblet-autostart.desktop
    [share/icons/hicolor/scalable/apps/pemblet.svg]=pemblet.svg
    [share/man/man1/pemblet.1.gz]=pemblet.1
    [share/doc/pemblet/changelog.gz]=changelog
    [share/doc/pemblet/copyright]=copyright
  )
  [[ -f $prefix/bin/pemblet ]] || fail "$prefix/bin/pemblet is missing"
  [[ -x $prefix/bin/pemblet ]] || fail "$prefix/bin/pemblet is not executable"
  for file in "${!sources[@]}"; do
    [[ -f $prefix/$file ]] || fail "$prefix/$file is missing"
    # A compressed file holds the source's bytes.
    if [[ $file == *.gz ]]; then
      gzip -dc "$prefix/$file" | cmp -s - "$PACKAGING_DIR/${sources[$file]}"
    else
      cmp -s "$prefix/$file" "$PACKAGING_DIR/${sources[$file]}"
    fi || fail "$prefix/$file differs from packaging/${sources[$file]}"
    [[ $(stat -c %a "$prefix/$file") == 644 ]] \
      || fail "$prefix/$file has mode $(stat -c %a "$prefix/$file"), expected 644"
  done
  check_version "$prefix/bin/pemblet"
}
