# cmake --install puts every file in place, under a staging DESTDIR as a package build does and
# under a prefix of the user's choice, and the installed binary runs.
source "$(dirname "$0")/lib.sh"
: "${CMAKE:?set CMAKE to the cmake binary}"

log "installing into a DESTDIR with prefix /usr"
DESTDIR=$TEST_TMP/root "$CMAKE" --install "$BUILD_DIR" --prefix /usr >"$TEST_TMP/install.log" 2>&1 \
  || fail "cmake --install with DESTDIR failed: $(cat "$TEST_TMP/install.log")"
check_tree "$TEST_TMP/root/usr"
stray=$(find "$TEST_TMP/root" -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z $stray ]] || fail "files installed outside the prefix: $stray"

log "installing into a plain prefix"
env -u DESTDIR "$CMAKE" --install "$BUILD_DIR" --prefix "$TEST_TMP/prefix" >"$TEST_TMP/install.log" 2>&1 \
  || fail "cmake --install --prefix failed: $(cat "$TEST_TMP/install.log")"
check_tree "$TEST_TMP/prefix"

log "ok"
