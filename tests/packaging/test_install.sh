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

# The launcher without the program's library beside it, as after a half-removed install: one
# line that names the library, exit 1.
log "starting the launcher alone"
mkdir "$TEST_TMP/alone"
cp "$TEST_TMP/prefix/bin/pemblet" "$TEST_TMP/alone/"
status=0
out=$(timeout 20 "$TEST_TMP/alone/pemblet" --version </dev/null 2>&1) || status=$?
expect_eq "$status" 1 "exit status of the launcher without its library"
[[ $out == "pemblet: cannot load the program: "*libpemblet-app.so* && $out != *$'\n'* ]] ||
  fail "the launcher without its library said: $out"

log "ok"
