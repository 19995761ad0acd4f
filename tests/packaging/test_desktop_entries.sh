# Both desktop entries are valid, start the program by the name it is installed under, name the
# installed icon, and the autostart entry restores the notes.
source "$(dirname "$0")/lib.sh"
need desktop-file-validate desktop-file-utils

for entry in "$APP_ID.desktop" pemblet-autostart.desktop; do
  file=$PACKAGING_DIR/$entry
  out=$(desktop-file-validate "$file" 2>&1) || fail "$entry is not valid: $out"
  [[ -z $out ]] || fail "desktop-file-validate complains about $entry: $out"
  expect_eq "$(desktop_value "$file" Type)" Application "Type of $entry"
  expect_eq "$(desktop_value "$file" Icon)" pemblet "Icon of $entry"
  expect_eq "$(desktop_value "$file" TryExec)" pemblet "TryExec of $entry"
  expect_eq "$(desktop_value "$file" Terminal)" false "Terminal of $entry"
done

expect_eq "$(desktop_value "$PACKAGING_DIR/$APP_ID.desktop" Exec)" pemblet "Exec of the desktop entry"
# Matched against the class part of the windows' WM_CLASS, which Qt takes from the application
# name.
expect_eq "$(desktop_value "$PACKAGING_DIR/$APP_ID.desktop" StartupWMClass)" Pemblet \
  "StartupWMClass of the desktop entry"
[[ $(desktop_value "$PACKAGING_DIR/$APP_ID.desktop" Categories) == *Utility\;* ]] \
  || fail "the desktop entry is not in the Utility category"

autostart=$PACKAGING_DIR/pemblet-autostart.desktop
expect_eq "$(desktop_value "$autostart" Exec)" "pemblet --restore" "Exec of the autostart entry"
expect_eq "$(desktop_value "$autostart" X-GNOME-Autostart-enabled)" true \
  "X-GNOME-Autostart-enabled of the autostart entry"
[[ -z $(desktop_value "$autostart" Hidden) ]] || fail "the autostart entry is Hidden"

log "ok"
