# cpack builds a Debian package whose control fields name the project and the libraries and
# plugins the program needs at run time, whose files are root's with the usual modes, and whose
# unpacked binary runs.
source "$(dirname "$0")/lib.sh"
: "${CPACK:?set CPACK to the cpack binary}"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev

log "building the package"
cd "$TEST_TMP" || exit 1
"$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$TEST_TMP/out" >cpack.log 2>&1 \
  || fail "cpack failed: $(cat cpack.log)"
debs=("$TEST_TMP"/out/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
expect_eq "$(basename "$deb")" "pemblet_${VERSION}_$arch.deb" "file name of the package"

field() { dpkg-deb -f "$deb" "$1"; }
expect_eq "$(field Package)" pemblet "Package"
expect_eq "$(field Version)" "$VERSION" "Version"
expect_eq "$(field Architecture)" "$arch" "Architecture"
expect_eq "$(field Section)" utils "Section"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] \
  || fail "Maintainer is not 'Name <address>': $(field Maintainer)"
[[ -n $(field Description) ]] || fail "the package has no Description"

# Each dependency is one comma-separated entry, alternatives split by '|', maybe versioned.
depends=$(field Depends)
has_dependency() {
  tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | grep -qx "$1"
}
# What Qt loads at run time, which no look at the binary finds.
for package in libqt6widgets6 qt6-qpa-plugins fonts-dejavu-core; do
  has_dependency "$package" || fail "Depends does not mention $package: $depends"
done
# The first choice of every entry is installed on the machine that built and ran the program,
# so a misspelt name cannot slip through.
for package in $(tr ',' '\n' <<<"$depends" | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g'); do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ $status == ii* ]] || fail "Depends names $package, which is not installed here"
done

log "checking owners and modes"
dpkg-deb -c "$deb" >contents.txt
while read -r mode owner _ _ _ path _; do
  expect_eq "$owner" root/root "owner of $path"
  case $mode in
    d*) expect_eq "$mode" drwxr-xr-x "mode of $path" ;;
    *) if [[ $path == ./usr/bin/pemblet ]]; then
         expect_eq "$mode" -rwxr-xr-x "mode of $path"
       else
         expect_eq "$mode" -rw-r--r-- "mode of $path"
       fi ;;
  esac
done <contents.txt
stray=$(awk '{print $6}' contents.txt | grep -v -e '^\./$' -e '^\./usr/' || true)
[[ -z $stray ]] || fail "the package puts files outside /usr: $stray"

log "unpacking"
dpkg -x "$deb" "$TEST_TMP/root"
check_tree "$TEST_TMP/root/usr"

# The launcher links no Qt, so that a start the running instance takes over ends
# quickly; the program's library beside it links Qt Widgets.
binary=$TEST_TMP/root/usr/bin/pemblet
module=$(find "$TEST_TMP/root/usr/lib" -path '*/pemblet/libpemblet-app.so')
[[ -n $module ]] || fail "the package has no lib/.../pemblet/libpemblet-app.so"
need readelf binutils
sonames() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
[[ $(sonames "$binary") != *libQt6* ]] || fail "the launcher links Qt: $(sonames "$binary" | tr '\n' ' ')"
[[ $(sonames "$module") == *libQt6Widgets.so* ]] ||
  fail "the program's library does not link Qt Widgets: $(sonames "$module" | tr '\n' ' ')"

# Every library they link comes from a package that Depends names.
for elf in "$binary" "$module"; do
  resolved=$(ldd "$elf")
  for soname in $(sonames "$elf"); do
    # ldd names the dynamic loader by its path alone, without "=>".
    path=$(awk -v name="$soname" '$1 == name && $2 == "=>" { print $3 }
      $1 ~ "/" name "$" { print $1 }' <<<"$resolved")
    [[ -n $path && $path != "not" ]] || fail "$soname of unpacked $elf is not found: $resolved"
    owner=
    # With merged /usr a library may be known to dpkg under either spelling of its directory.
    for candidate in "$path" "$(realpath "$path")" "/usr${path#/usr}" "${path#/usr}"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p') && [[ -n $owner ]] && break
    done
    [[ -n $owner ]] || fail "no package holds $path, which $elf links"
    has_dependency "$owner" || fail "Depends does not name $owner, which holds $soname: $depends"
  done
done

# Debian's own checks, and the software centres': no error and no warning from lintian, and the
# AppStream metadata valid to the pedantic level, its id the desktop entry's.
need lintian lintian
log "lintian"
lintian --fail-on error,warning "$deb" >lintian.log 2>&1 || fail "lintian: $(cat lintian.log)"
# As root (in CI) it says that it would rather not be; nothing else may be said.
said=$(grep -v '^running with root privileges is not recommended!$' lintian.log || true)
[[ -z $said ]] || fail "lintian says: $said"
for script in preinst postinst prerm postrm; do
  dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 && fail "the package has a $script script"
done
need appstreamcli appstream
metainfo=$TEST_TMP/root/usr/share/metainfo/$APP_ID.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >appstream.log 2>&1 ||
  fail "appstreamcli: $(cat appstream.log)"
grep -q '^✔ Validation was successful\.$' appstream.log || fail "appstreamcli is not content: $(cat appstream.log)"
[[ -f $TEST_TMP/root/usr/share/applications/$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo") ]] ||
  fail "the metadata's launchable is not the installed desktop entry"

log "ok"
