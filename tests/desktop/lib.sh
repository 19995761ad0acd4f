# shellcheck shell=bash disable=SC2034  # PEMBLET_PID and others are for the test scripts
# Harness for the desktop tests, sourced by each test script.
#
# Sourcing gives the script a private scratch directory, an isolated
# environment (HOME, XDG_*, PEMBLET_DATA_DIR, no session bus) and a trap that
# ends every process started here and removes the scratch directory on exit.
# start_desktop adds a private Xvfb (1440x900) with openbox; the helpers start
# the program and read windows, focus and stacking from the X server.
#
# The program under test is "$PEMBLET". Window ids are printed in decimal.

set -euo pipefail

: "${PEMBLET:?set PEMBLET to the pemblet binary under test}"
[[ -x $PEMBLET ]] || { echo "FAIL: PEMBLET=$PEMBLET is not an executable" >&2; exit 1; }

# Seconds that wait_until and the wait_for_* helpers wait by default.
WAIT_TIMEOUT=${WAIT_TIMEOUT:-15}
SCREEN_W=1440
SCREEN_H=900

TEST_NAME=$(basename "$0" .sh)
TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pemblet-$TEST_NAME.XXXXXX")
_started_pids=()  # every background process started here, in start order
_mounts=()        # every file system mounted here, in mount order
_pemblet_runs=0

export HOME=$TEST_TMP/home
export XDG_CONFIG_HOME=$TEST_TMP/config
export XDG_DATA_HOME=$TEST_TMP/data
export XDG_CACHE_HOME=$TEST_TMP/cache
export XDG_RUNTIME_DIR=$TEST_TMP/runtime
export PEMBLET_DATA_DIR=$TEST_TMP/notes
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Keep the program off the developer's desktop: no real display, no Wayland,
# no session manager, and a session bus address that leads nowhere (which
# also stops libdbus from autolaunching a bus on the test display).
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER XDG_SESSION_TYPE
export DBUS_SESSION_BUS_ADDRESS=unix:path=$TEST_TMP/no-session-bus
export LC_ALL=C.UTF-8
# Qt takes the languages from LANGUAGE before LC_ALL: the source texts, whatever the caller's.
unset LANGUAGE

log() { echo "[$TEST_NAME] $*" >&2; }

fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}

# expect_eq ACTUAL EXPECTED WHAT
expect_eq() {
  [[ $1 == "$2" ]] || fail "$3: got '$1', expected '$2'"
}

# _stop PID: SIGTERM, then SIGKILL if it is still there after 3 s; reaps it.
# A process that has ended is left alone: its number may be another's now.
_stop() {
  local pid=$1 i
  if is_running "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 30; i++)); do
      is_running "$pid" || break
      sleep 0.1
    done
    if is_running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  wait "$pid" 2>/dev/null || true
}

_cleanup() {
  local status=$? i log
  set +e
  trap - EXIT HUP INT TERM
  for ((i = ${#_started_pids[@]} - 1; i >= 0; i--)); do
    _stop "${_started_pids[i]}"
  done
  # Detached even while busy, so that removing the scratch directory cannot
  # reach into a file system that stays mounted.
  for ((i = ${#_mounts[@]} - 1; i >= 0; i--)); do
    umount -l "${_mounts[i]}"
  done
  if ((status != 0)); then
    for log in "$TEST_TMP"/pemblet.*.log; do
      [[ -s $log ]] || continue
      echo "--- ${log##*/}" >&2
      tail -n 50 "$log" >&2
    done
  fi
  # A lock the shared temporary directory keeps for these notes, which a killed Pemblet left there:
  # every process of the test has ended.
  if [[ -d $PEMBLET_DATA_DIR ]]; then rm -f "$(lock_files 2>/dev/null | head -n 1)"; fi
  rm -rf "$TEST_TMP"
  exit "$status"
}
trap _cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# _spawn LOG CMD...: starts CMD in the background with no stdin and its
# output in LOG; the pid is in $! afterwards and is stopped on exit.
_spawn() {
  local log=$1
  shift
  "$@" </dev/null >"$log" 2>&1 &
  _started_pids+=("$!")
}

# is_running PID: true while PID is a child of this shell and not a zombie.
# Process numbers come round within seconds while many tests run at once
# (pid_max may be 32768), so the number of a process that has ended may
# already belong to another test's X server.
is_running() {
  local stat fields
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || return 1
  stat=${stat##*) }  # the state and the parent pid follow the command name
  read -r -a fields <<<"$stat"
  [[ ${fields[0]} != Z && ${fields[1]} == "$$" ]]
}

is_gone() { ! is_running "$1"; }

# wait_until [-t SECONDS] CMD...: polls CMD until it succeeds; fails (returns
# 1) after the timeout.
wait_until() {
  local timeout=$WAIT_TIMEOUT
  if [[ $1 == -t ]]; then
    timeout=$2
    shift 2
  fi
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# start_desktop [WM]: a private X server on a display number it picks itself
# (so tests can run in parallel) with the window manager WM, by default
# $PEMBLET_TEST_WM or else openbox; exports DISPLAY and DESKTOP_WM. The window
# managers of the desktops people run:
#   openbox, mutter (GNOME on X11), mutter-wayland (GNOME on Wayland: mutter's
#   Wayland session nested in the Xvfb, the program on its XWayland), kwin (KDE Plasma),
#   kwin-wayland (KDE Plasma on Wayland: KWin's virtual Wayland session, the program on its
#   XWayland), xfwm4 and xfwm4-compositor (Xfce, its compositor off and on), marco
#   (MATE), muffin (Cinnamon), metacity (GNOME Flashback), icewm, fluxbox;
#   mutter-wayland-headless, mutter's headless Wayland session, for several monitors.
# On a Wayland session (wayland_session) NATIVE_WAYLAND names the compositor's socket for native
# clients (cover_natively); the program is not told it. Nested in the Xvfb, mutter's output is a
# window of the Xvfb (SCREEN_DISPLAY): its pixels are read there, and the keys and the pointer go
# there (xdotool), reaching whatever mutter focuses, native windows included. No screen pixels
# can be read under mutter-wayland-headless and kwin-wayland (pixels_readable). DESKTOP_WORKSPACES
# asks openbox and KWin, which have one workspace here, for that many; the others have four. "stubborn" is the
# tests' own window manager that obeys no restack request ($STUBBORNWM); "late" is the same one obeying
# the pager's restack, but handling every event LATE_WM_MS (1500) milliseconds after it came;
# "flagging" the stubborn one flagging each window it refuses to bring to the front, as mutter does.
start_desktop() {
  DESKTOP_WM=${1:-${PEMBLET_TEST_WM:-openbox}}
  local tool
  for tool in xdotool xdpyinfo xprop xwininfo import compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
  done
  case $DESKTOP_WM in
    mutter-wayland)
      _start_xvfb
      _start_mutter_nested
      ;;
    mutter-wayland-headless) _start_mutter_wayland ;;
    kwin-wayland) _start_kwin_wayland ;;
    openbox | mutter | kwin | xfwm4 | xfwm4-compositor | marco | muffin | metacity | icewm | \
      fluxbox | stubborn | late | flagging)
      _start_xvfb
      "_start_wm_${DESKTOP_WM//-/_}"
      ;;
    *) fail "unknown window manager '$DESKTOP_WM'" ;;
  esac
  wait_until -t 30 _wm_running ||
    fail "$DESKTOP_WM did not start: $(tail -n 20 "$TEST_TMP/wm.log")"
  is_running "$WM_PID" || fail "$DESKTOP_WM exited: $(tail -n 20 "$TEST_TMP/wm.log")"
  # Keep the pointer off the middle of the screen, where the first note
  # appears, so that no hover effect or tool tip gets in the way.
  xdotool mousemove 0 0
  log "desktop on $DISPLAY with $DESKTOP_WM ($(wm_name))"
}

_start_xvfb() {
  command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/install-deps installs it)"
  local fdfile=$TEST_TMP/display
  : >"$fdfile"
  # -displayfd makes the server take the first free display number and
  # write it to fd 3 once it accepts connections. -noreset: by default the
  # server resets when its last client leaves, and a client that connects
  # during that reset (the window manager right after the xdpyinfo probe, on
  # a busy machine) is refused.
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset \
    3>"$fdfile" </dev/null >"$TEST_TMP/xvfb.log" 2>&1 &
  _started_pids+=("$!")
  local xvfb=$!
  XVFB_PID=$xvfb
  wait_until _display_written "$fdfile" "$xvfb" || fail "Xvfb did not report a display number"
  is_running "$xvfb" || fail "Xvfb exited: $(cat "$TEST_TMP/xvfb.log")"
  DISPLAY=:$(<"$fdfile")
  export DISPLAY
  wait_until xdpyinfo_quiet || fail "Xvfb on $DISPLAY does not answer"
}

# _session_bus: a private D-Bus session bus for the window manager (the
# program under test keeps none); its address is in WM_BUS.
_session_bus() {
  command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (scripts/install-deps installs it)"
  _buses=$((${_buses:-0} + 1))
  local socket=$TEST_TMP/wm-bus.$_buses
  WM_BUS=unix:path=$socket
  _spawn "$socket.log" dbus-daemon --session --nofork --nopidfile --address="$WM_BUS"
  wait_until test -S "$socket" || fail "the session bus did not start: $(cat "$socket.log")"
}

# _spawn_wm CMD...: starts the window manager on the session bus, its pid in WM_PID.
_spawn_wm() {
  command -v "$1" >/dev/null || fail "$1 is missing (scripts/install-deps installs it)"
  _session_bus
  _spawn "$TEST_TMP/wm.log" env DBUS_SESSION_BUS_ADDRESS="$WM_BUS" "$@"
  WM_PID=$!
}

_start_wm_openbox() {
  command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps installs it)"
  _write_openbox_config "$TEST_TMP/openbox-rc.xml"
  _spawn "$TEST_TMP/wm.log" openbox --sm-disable --config-file "$TEST_TMP/openbox-rc.xml"
  WM_PID=$!
}
_start_wm_stubborn() {
  : "${STUBBORNWM:?set STUBBORNWM to the stubbornwm helper the build makes}"
  _spawn "$TEST_TMP/wm.log" "$STUBBORNWM"
  WM_PID=$!
}
_start_wm_flagging() {
  : "${STUBBORNWM:?set STUBBORNWM to the stubbornwm helper the build makes}"
  _spawn "$TEST_TMP/wm.log" "$STUBBORNWM" --flags
  WM_PID=$!
}
_start_wm_late() {
  : "${STUBBORNWM:?set STUBBORNWM to the stubbornwm helper the build makes}"
  _spawn "$TEST_TMP/wm.log" "$STUBBORNWM" --late "${LATE_WM_MS:-1500}"
  WM_PID=$!
}
_start_wm_mutter() { _spawn_wm mutter --x11 --sm-disable; }
_start_wm_kwin() {
  if [[ -n ${DESKTOP_WORKSPACES:-} ]]; then
    printf '[Desktops]\nNumber=%s\nRows=1\n' "$DESKTOP_WORKSPACES" >"$XDG_CONFIG_HOME/kwinrc"
  fi
  _spawn_wm kwin_x11 --replace
}
_start_wm_xfwm4() { _spawn_wm xfwm4 --compositor=off --sm-client-disable; }
_start_wm_xfwm4_compositor() { _spawn_wm xfwm4 --compositor=on --sm-client-disable; }
_start_wm_marco() { _spawn_wm marco --sm-disable; }
_start_wm_muffin() { _spawn_wm muffin --x11 --sm-disable; }
_start_wm_metacity() { _spawn_wm metacity --sm-disable; }
_start_wm_icewm() { _spawn_wm icewm; }
# fluxbox sets a wallpaper through fbsetbg, which without a wallpaper tool pops up a message
# window that takes the focus; "background: none" leaves the root window alone.
_start_wm_fluxbox() {
  mkdir -p "$HOME/.fluxbox"
  echo 'background: none' >"$HOME/.fluxbox/overlay"
  _spawn_wm fluxbox
}

# _run_mutter_wayland WHAT [ENV=VALUE...] -- MUTTER_ARGS...: mutter's Wayland session (WHAT names
# it in a failure), with its XWayland display and authority file as DISPLAY and XAUTHORITY: the
# command mutter runs writes them down, then stays until mutter ends.
_run_mutter_wayland() {
  local what=$1 envfile=$TEST_TMP/xwayland.env settings=()
  shift
  while [[ $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  shift
  command -v mutter >/dev/null || fail "mutter is missing (scripts/install-deps installs it)"
  command -v Xwayland >/dev/null || fail "Xwayland is missing (scripts/install-deps installs it)"
  rm -f "$envfile"
  _session_bus
  _spawn "$TEST_TMP/wm.log" env DBUS_SESSION_BUS_ADDRESS="$WM_BUS" "${settings[@]}" \
    mutter --wayland "$@" -- \
    sh -c 'printf "%s\n%s\n" "$DISPLAY" "$XAUTHORITY" >"$1.part" && mv "$1.part" "$1" &&
      while kill -0 "$PPID" 2>/dev/null; do sleep 1; done' sh "$envfile"
  WM_PID=$!
  wait_until -t 30 test -s "$envfile" ||
    fail "$what gave no X display: $(tail -n 20 "$TEST_TMP/wm.log")"
  { read -r DISPLAY; read -r XAUTHORITY; } <"$envfile"
  export DISPLAY XAUTHORITY
  wait_until -t 30 xdpyinfo_quiet || fail "XWayland on $DISPLAY does not answer"
}

# mutter's headless Wayland session. DESKTOP_MONITORS lists its monitors, left to right, the
# first the primary one (default: one of SCREEN_W x SCREEN_H).
_start_mutter_wayland() {
  local monitor monitors=()
  for monitor in ${DESKTOP_MONITORS:-${SCREEN_W}x${SCREEN_H}}; do
    monitors+=(--virtual-monitor "$monitor")
  done
  _run_mutter_wayland "mutter's Wayland session" -- --headless "${monitors[@]}"
}

# mutter's Wayland session nested in the Xvfb, its output the size of the Xvfb's screen at its
# top left corner, with its XWayland display as DISPLAY; the Xvfb's is SCREEN_DISPLAY.
_start_mutter_nested() {
  SCREEN_DISPLAY=$DISPLAY
  NATIVE_WAYLAND=wayland-mutter
  _run_mutter_wayland "mutter's nested Wayland session" \
    MUTTER_DEBUG_DUMMY_MODE_SPECS="${SCREEN_W}x${SCREEN_H}" -- \
    --nested --wayland-display "$NATIVE_WAYLAND" --sm-disable
  _xdotool_on_screen
}

# _xdotool_on_screen: from now on xdotool sends the keys and the pointer to the Xvfb that mutter's
# nested session shows on, as a person's go, and asks XWayland the rest. A program of its own on
# PATH rather than a function, so that the process a test starts in the background is xdotool
# itself, which killing stops.
_xdotool_on_screen() {
  local real
  real=$(command -v xdotool)
  mkdir -p "$TEST_TMP/bin"
  {
    echo '#!/usr/bin/env bash'
    printf 'real=%q screen=%q\n' "$real" "$SCREEN_DISPLAY"
    cat <<'END'
case $1 in
  key | keydown | keyup | type | mousemove | click | mousedown | mouseup)
    [[ " $* " == *" --window "* ]] || export DISPLAY=$screen
    ;;
esac
exec "$real" "$@"
END
  } >"$TEST_TMP/bin/xdotool"
  chmod +x "$TEST_TMP/bin/xdotool"
  PATH=$TEST_TMP/bin:$PATH
}

# KWin's virtual Wayland session with XWayland as DISPLAY. kwin_wayland carries a file
# capability that a container refuses to exec ("Operation not permitted"): a copy without it is
# started, still named kwin_wayland. The command it runs writes the X display down, then stays
# until KWin ends.
_start_kwin_wayland() {
  local kwin envfile=$TEST_TMP/xwayland.env session=$TEST_TMP/kwin-session
  kwin=$(command -v kwin_wayland) || fail "kwin_wayland is missing (scripts/install-deps installs it)"
  command -v dbus-send >/dev/null || fail "dbus-send is missing (scripts/install-deps installs it)"
  cp "$kwin" "$TEST_TMP/kwin_wayland"
  # KWin runs each of its arguments as a program of its own: the file's name is written in.
  printf '#!/bin/sh\nf=%q\n' "$envfile" >"$session"
  cat >>"$session" <<'END'
echo "$DISPLAY" >"$f.part" && mv "$f.part" "$f"
while kill -0 "$PPID" 2>/dev/null; do sleep 1; done
END
  chmod +x "$session"
  NATIVE_WAYLAND=wayland-kwin
  _session_bus
  KWIN_BUS=$WM_BUS
  _spawn "$TEST_TMP/wm.log" env DBUS_SESSION_BUS_ADDRESS="$WM_BUS" QT_QPA_PLATFORM= \
    "$TEST_TMP/kwin_wayland" --virtual --xwayland --no-lockscreen --socket "$NATIVE_WAYLAND" \
    --width "$SCREEN_W" --height "$SCREEN_H" "$session"
  WM_PID=$!
  wait_until -t 30 test -s "$envfile" ||
    fail "KWin's Wayland session gave no X display: $(tail -n 20 "$TEST_TMP/wm.log")"
  read -r DISPLAY <"$envfile"
  export DISPLAY
  unset XAUTHORITY
  wait_until -t 30 xdpyinfo_quiet || fail "XWayland on $DISPLAY does not answer"
}

# kwin_script NAME JAVASCRIPT: runs the script in KWin (its scripting interface on KWin's bus) and
# prints the lines it printed with print(LINE), without their prefix. KWin writes them to its log.
kwin_script() {
  # Called in a command substitution too: a name of its own from the clock, not a counter.
  local marker=pemblet-${EPOCHREALTIME/[.,]/}-$BASHPID
  local name=$1-$marker script=$TEST_TMP/kwin-$marker.js
  printf 'function say(line) { print("%s " + line); }\n%s\nprint("%s end");\n' "$marker" "$2" "$marker" >"$script"
  _kwin_call loadScript "string:$script" "string:$name" >/dev/null ||
    fail "KWin did not take the script $1"
  _kwin_call start >/dev/null || fail "KWin did not start the script $1"
  wait_until grep -q "$marker end" "$TEST_TMP/wm.log" ||
    fail "the KWin script $1 printed nothing: $(tail -n 5 "$TEST_TMP/wm.log")"
  _kwin_call unloadScript "string:$name" >/dev/null || true
  rm -f "$script"
  awk -v m="$marker" 'index($0, m " ") { line = substr($0, index($0, m " ") + length(m) + 1); if (line != "end") print line }' "$TEST_TMP/wm.log"
}
_kwin_call() {
  local method=$1
  shift
  DBUS_SESSION_BUS_ADDRESS=$KWIN_BUS dbus-send --session --print-reply --dest=org.kde.KWin \
    /Scripting "org.kde.kwin.Scripting.$method" "$@"
}

# kwin_order: the windows KWin stacks, bottom to top, one a line: an X11 window by its id in
# decimal, a native one as "native:" and its application id; a window demanding attention is
# followed by " flagged", the active one by " active".
kwin_order() {
  kwin_script order '
var windows = workspace.clientList();
windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
for (var i = 0; i < windows.length; i++) {
  var w = windows[i];
  say((w.windowId ? w.windowId : "native:" + w.resourceClass) + (w.demandsAttention ? " flagged" : "") + (w.active ? " active" : ""));
}'
}

# kwin_activate_native NAME: KWin activates (and raises) the native window of application id NAME,
# as a click on it would; no pointer reaches KWin's virtual session.
kwin_activate_native() {
  kwin_script activate "
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) if (!windows[i].windowId && windows[i].resourceClass == '$1') workspace.activeClient = windows[i];"
}

# cover_natively: on a Wayland session, a native window (waylandcover, $WAYLANDCOVER) over the
# whole screen, black, maximized, that the user works in; what it logs (its keyboard focus and the
# keys it gets) is in NATIVE_LOG. Waits until it holds the keyboard.
cover_natively() {
  : "${WAYLANDCOVER:?set WAYLANDCOVER to the waylandcover helper the build makes}"
  [[ -x $WAYLANDCOVER ]] || fail "waylandcover is missing (scripts/install-deps installs libwayland-dev and wayland-protocols, which build it)"
  NATIVE_LOG=$TEST_TMP/native.log
  _spawn "$NATIVE_LOG" env -u DISPLAY WAYLAND_DISPLAY="$NATIVE_WAYLAND" "$WAYLANDCOVER" \
    --maximized '#000000' native
  NATIVE_PID=$!
  wait_until grep -qx ready "$NATIVE_LOG" || fail "the native window did not show: $(cat "$NATIVE_LOG")"
  back_to_native
}

# back_to_native: the user clicks into the native window at a place the notes leave free (under
# KWin, which no pointer reaches, KWin activates it), which brings it in front of them; waits until
# it holds the keyboard. The lines it logged before are in NATIVE_SEEN.
back_to_native() {
  NATIVE_SEEN=$(grep -c '' "$NATIVE_LOG")
  if [[ $DESKTOP_WM == kwin-wayland ]]; then
    kwin_activate_native waylandcover
  else
    xdotool mousemove 60 820 click 1
  fi
  _native_focused() { [[ $(grep -xE 'enter|leave' "$NATIVE_LOG" | tail -n 1) == enter ]]; }
  wait_until _native_focused || fail "the native window does not hold the keyboard: $(tr '\n' ' ' <"$NATIVE_LOG")"
  NATIVE_SEEN=$(grep -c '' "$NATIVE_LOG")
}

# native_lost_focus: the native window lost the keyboard since back_to_native.
native_lost_focus() { tail -n +$((NATIVE_SEEN + 1)) "$NATIVE_LOG" | grep -qx leave; }

# native_keys: how many keys the native window got since back_to_native.
native_keys() { tail -n +$((NATIVE_SEEN + 1)) "$NATIVE_LOG" | grep -c '^key ' || true; }

# wm_composites: a compositing manager runs, so window opacity shows.
wm_composites() {
  : "${WMPROBE:?set WMPROBE to the wmprobe helper the build makes}"
  "$WMPROBE" compositing
}

# stop_desktop: ends the window manager (with mutter's Wayland session, its X server too), so
# that start_desktop can begin another.
stop_desktop() {
  _stop "$WM_PID"
  ! wayland_session || wait_until -t 30 eval '! xdpyinfo_quiet' ||
    fail "XWayland on $DISPLAY outlived $DESKTOP_WM"
}

# wayland_session: the window manager is a Wayland compositor, the program on its XWayland.
wayland_session() { [[ $DESKTOP_WM == mutter-wayland* || $DESKTOP_WM == kwin-wayland ]]; }

# pixels_readable: the screen's pixels can be read from the X server (not
# under XWayland, which composites nothing into its root window).
pixels_readable() { [[ $DESKTOP_WM != mutter-wayland-headless && $DESKTOP_WM != kwin-wayland ]]; }

# on_screen CMD...: runs CMD on the X display that shows the screen: the Xvfb a nested session
# shows on, else DISPLAY.
on_screen() { DISPLAY=${SCREEN_DISPLAY:-$DISPLAY} "$@"; }


# wm_name: the window manager's own name for itself.
wm_name() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-fA-F]*') || return 0
  xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'
}

# _display_written FILE XVFB_PID: the number is complete, or the server died.
_display_written() { grep -qx '[0-9][0-9]*' "$1" || ! is_running "$2"; }
xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }
_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# One desktop (DESKTOP_WORKSPACES, if set), no margins, no key bindings (every key reaches the clients),
# focus for new windows, and a click focuses and raises the window under it.
_write_openbox_config() {
  sed "s/WORKSPACES/${DESKTOP_WORKSPACES:-1}/" >"$1" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><monitor>Primary</monitor></placement>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <desktops><number>WORKSPACES</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
}

# start_pemblet ARGS...: runs the program in the background; its pid is in
# PEMBLET_PID and its output in PEMBLET_LOG.
start_pemblet() {
  _pemblet_runs=$((_pemblet_runs + 1))
  PEMBLET_LOG=$TEST_TMP/pemblet.$_pemblet_runs.log
  _spawn "$PEMBLET_LOG" "$PEMBLET" "$@"
  PEMBLET_PID=$!
}

# start_xterm: another application's window; its pid is in XTERM_PID.
start_xterm() {
  _spawn "$TEST_TMP/xterm.log" xterm -geometry 80x24+100+100 "$@"
  XTERM_PID=$!
}

# windows_of PID: the visible top-level windows of PID that the window manager
# manages (not a tray icon embedded in a panel), one id a line.
windows_of() {
  local managed w
  managed=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-fA-F]*' |
    while read -r w; do echo $((w)); done)
  xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null |
    grep -xF -f <(echo "${managed:-none}") || true
}

_window_count_is() { (($(windows_of "$1" | grep -c .) == $2)); }

# wait_for_windows PID COUNT [TIMEOUT]: waits until PID shows exactly COUNT
# windows, then prints their ids.
wait_for_windows() {
  local pid=$1 count=$2 timeout=${3:-$WAIT_TIMEOUT}
  wait_until -t "$timeout" _window_count_is "$pid" "$count" ||
    fail "expected $count window(s) of pid $pid, found $(windows_of "$pid" | grep -c .)"
  windows_of "$pid"
}

# window_geometry WIN: prints "X Y W H" of the window on screen. xwininfo
# rather than xdotool getwindowgeometry, which counts a decorated window's
# frame offset twice; for a frameless note both give the note's frame.
window_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  awk -F: '/Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
           /^ *Width/ {w = $2} /^ *Height/ {h = $2}
           END {print x + 0, y + 0, w + 0, h + 0}' <<<"$info"
}

# geometry_is WIN "X Y W H"
geometry_is() { [[ $(window_geometry "$1" 2>/dev/null) == "$2" ]]; }
# title_is WINDOW TITLE: the window's name, as task bars and switchers show it.
title_is() { [[ $(xprop -id "$1" _NET_WM_NAME 2>/dev/null) == "_NET_WM_NAME(UTF8_STRING) = \"$2\"" ]]; }

# expect_geometry WIN "X Y W H" WHAT: waits for the window to settle there.
expect_geometry() {
  wait_until geometry_is "$1" "$2" ||
    fail "$3: geometry is '$(window_geometry "$1")', expected '$2'"
}

# active_window: the window the window manager calls active, or nothing.
active_window() { xdotool getactivewindow 2>/dev/null || true; }

active_is() { [[ $(active_window) == "$1" ]]; }

# expect_active WIN WHAT: waits until WIN is the active window.
expect_active() {
  wait_until active_is "$1" || fail "$2: active window is '$(active_window)', expected '$1'"
}

# focused_window: the window that holds the X input focus.
focused_window() { xdotool getwindowfocus -f 2>/dev/null || true; }

focus_is() { [[ $(focused_window) == "$1" ]]; }

# expect_focus WIN WHAT: waits until WIN holds the input focus.
expect_focus() {
  wait_until focus_is "$1" || fail "$2: input focus is on '$(focused_window)', expected '$1'"
}

# stacking: the managed windows from bottom to top, one decimal id a line.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-fA-F]*' |
    while read -r id; do echo $((id)); done
}

# stacked_above A B: window A stands higher than window B in the stacking.
stacked_above() { [[ $(stacking | grep -xE "$1|$2" | tr '\n' ' ') == "$2 $1 " ]]; }

# activate_window WIN WHAT: asks the window manager to activate WIN and waits
# until it is active and holds the input focus.
activate_window() {
  xdotool windowactivate "$1" 2>/dev/null || fail "$2: window $1 cannot be activated"
  expect_active "$1" "$2"
  expect_focus "$1" "$2"
}

# _covers WIN UNDER: WIN is active, holds the input focus and stands above
# UNDER; if not, asks the window manager to activate (and so raise) WIN, and to raise it.
_covers() {
  active_is "$1" && focus_is "$1" && stacked_above "$1" "$2" && return 0
  xdotool windowactivate "$1" 2>/dev/null || true
  # icewm does not raise the window that is active already.
  ! active_is "$1" || xdotool windowraise "$1" 2>/dev/null || true
  return 1
}

# cover WIN UNDER WHAT: brings WIN in front of UNDER with the focus, and
# waits until the X server shows both. A rising note may get back on top
# meanwhile; WIN is then activated again.
cover() {
  wait_until _covers "$1" "$2" ||
    fail "$3: active '$(active_window)', focus '$(focused_window)', stacking $(stacking | tr '\n' ' ')(bottom to top), expected $1 active and above $2"
}

# window_opacity WIN: the opacity WIN asks the compositor for, from 0 to 1 in
# six decimals; a window without _NET_WM_WINDOW_OPACITY is opaque.
window_opacity() {
  local out
  out=$(xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null) || return 1
  case $out in
    *'= '[0-9]*) awk -v v="${out##*= }" 'BEGIN { printf "%.6f\n", v / 4294967295 }' ;;
    *'not found'*) echo 1.000000 ;;
    *) return 1 ;;
  esac
}

# start_compositor: xcompmgr on the test display, so that window opacity
# shows; waits until it has made the window it owns the compositing
# manager's selection with, and checks that it did not give up.
start_compositor() {
  command -v xcompmgr >/dev/null || fail "xcompmgr is missing (scripts/install-deps installs it)"
  _spawn "$TEST_TMP/xcompmgr.log" xcompmgr
  COMPOSITOR_PID=$!
  if ! wait_until _compositor_ready "$COMPOSITOR_PID" || ! is_running "$COMPOSITOR_PID"; then
    fail "xcompmgr did not start on $DISPLAY: $(cat "$TEST_TMP/xcompmgr.log")"
  fi
}

_compositor_ready() {
  is_running "$1" || return 0
  xdotool search --name '^xcompmgr$' >/dev/null 2>&1
}

# window_at "X Y W H" WINS: waits until one of WINS (ids one a line, as
# wait_for_windows prints them) stands there, and prints that window.
_print_window_at() {
  local w
  while read -r w; do
    if [[ -n $w ]] && geometry_is "$w" "$1"; then
      echo "$w"
      return 0
    fi
  done <<<"$2"
  return 1
}
window_at() {
  local w
  wait_until _print_window_at "$1" "$2" >/dev/null || {
    echo "no window at '$1'; they stand at:" >&2
    while read -r w; do [[ -z $w ]] || echo "  $w: $(window_geometry "$w")" >&2; done <<<"$2"
    return 1
  }
  _print_window_at "$1" "$2"
}

# wait_for_exit PID [TIMEOUT]: waits for PID to end and sets EXIT_STATUS.
wait_for_exit() {
  local pid=$1 timeout=${2:-$WAIT_TIMEOUT}
  wait_until -t "$timeout" is_gone "$pid" ||
    fail "pid $pid did not exit within ${timeout}s; its windows: $(windows_of "$pid" | tr '\n' ' ')(focus on '$(focused_window)')"
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
}

# pixel_at X Y: the colour of one screen pixel, as #RRGGBB. wmprobe reads just that pixel, fast
# enough to follow a fade; import grabs the whole screen.
pixel_at() {
  if [[ -n ${WMPROBE:-} ]]; then
    on_screen "$WMPROBE" pixel "$1" "$2" 2>/dev/null
  else
    on_screen import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
      grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1
  fi
}

# NOTE_COLOUR: a note's background, as pixel_at reads it.
NOTE_COLOUR='#F2EBDB'

# screenshot FILE [X Y W H]: the root window, or the given part of it.
screenshot() {
  if (($# == 5)); then
    on_screen import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"
  else
    on_screen import -window root "$1"
  fi
}

# pixels_differ A B: how many pixels of two same-sized images differ by more
# than a fifth of the colour range (antialiasing noise stays below that).
pixels_differ() {
  local n
  n=$(compare -metric AE -fuzz 20% "$1" "$2" null: 2>&1) || true
  echo "${n%% *}"
}

# The notes file of the program under test.
NOTES_FILE=$PEMBLET_DATA_DIR/notes.json

# instance_name: the name of the socket, and with .lock of the lock, of the notes directory
# $PEMBLET_DATA_DIR, as the program gives it: "pemblet-" and the 64-bit FNV-1a hash, in 16 hex
# digits, of "device D inode I", a zero byte and the user id, so that every path to one directory
# names one lock.
instance_name() {
  python3 - "$PEMBLET_DATA_DIR" <<'PY'
import os
import sys

info = os.stat(sys.argv[1])
hashed = 0xCBF29CE484222325
for byte in f"device {info.st_dev} inode {info.st_ino}\0{os.geteuid()}".encode():
    hashed = ((hashed ^ byte) * 0x100000001B3) % 2**64
print(f"pemblet-{hashed:016x}")
PY
}

# lock_files: the lock files of the notes directory $PEMBLET_DATA_DIR, one a line: in the user's
# directory under /tmp, which every start takes, and in XDG_RUNTIME_DIR when it is set. None of
# them lies in the notes directory.
lock_files() {
  local name
  name=$(instance_name).lock
  echo "/tmp/pemblet-$(id -u)/$name"
  if [[ -n ${XDG_RUNTIME_DIR:-} ]]; then echo "$XDG_RUNTIME_DIR/$name"; fi
}

# start_pemblet_apart ARGS...: as start_pemblet, but with standard error kept
# apart in PEMBLET_ERR.
start_pemblet_apart() {
  _pemblet_runs=$((_pemblet_runs + 1))
  PEMBLET_LOG=$TEST_TMP/pemblet.$_pemblet_runs.log
  PEMBLET_ERR=$TEST_TMP/pemblet.$_pemblet_runs.err.log
  "$PEMBLET" "$@" </dev/null >"$PEMBLET_LOG" 2>"$PEMBLET_ERR" &
  _started_pids+=("$!")
  PEMBLET_PID=$!
}

# write_notes_file TEXT: makes the notes file hold exactly TEXT.
write_notes_file() {
  mkdir -p "$PEMBLET_DATA_DIR"
  printf '%s' "$1" >"$NOTES_FILE"
}

# frame_of "X Y W H": the notes file's frame string of a window at that X11
# geometry on the primary screen (the file's origin is at the bottom left).
frame_of() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "{{$x, $((SCREEN_H - y - h))}, {$w, $h}}"
}

# centred_frame: "X Y 240 220", where a first note goes: centred on the work area that the window
# manager leaves free of panels (_NET_WORKAREA of the first desktop), the whole screen without one.
centred_frame() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '= [0-9].*' | tr -d '=,')
  read -r ax ay aw ah _ <<<"${area:-0 0 $SCREEN_W $SCREEN_H}"
  awk -v x="$ax" -v y="$ay" -v w="$aw" -v h="$ah" \
    'BEGIN { printf "%d %d 240 220\n", int(x + w / 2 - 120 + 0.5), int(y + h / 2 - 110 + 0.5) }'
}

# file_contains FILE TEXT: FILE exists and holds the fixed string TEXT.
file_contains() { [[ -f $1 ]] && grep -qF -- "$2" "$1"; }

# expect_file FILE TEXT WHAT: FILE holds exactly the bytes of TEXT.
expect_file() {
  cmp -s "$1" <(printf '%s' "$2") ||
    fail "$3: ${1##*/} holds '$(cat "$1" 2>/dev/null)' ($(wc -c <"$1" 2>/dev/null || echo no) bytes), expected '$2'"
}

# wait_for_file_containing FILE TEXT WHAT: waits until FILE holds TEXT.
wait_for_file_containing() {
  wait_until file_contains "$1" "$2" ||
    fail "$3: ${1##*/} does not hold '$2'; it holds '$(cat "$1" 2>/dev/null)'"
}

# notes_query EXPR: evaluates a Python expression over the decoded notes
# file, its records in the list `notes`, and prints the result. Returns
# non-zero when the file is missing or does not decode.
notes_query() {
  command -v python3 >/dev/null || fail "python3 is missing"
  python3 -c '
import json, sys
with open(sys.argv[1], "rb") as f:
    notes = json.loads(f.read().decode("utf-8"))
print(eval(sys.argv[2], {"notes": notes}))
' "$NOTES_FILE" "$1"
}

notes_query_is() { [[ $(notes_query "$1" 2>/dev/null) == "$2" ]]; }

# expect_notes EXPR EXPECTED WHAT: waits until notes_query EXPR prints EXPECTED.
expect_notes() {
  wait_until notes_query_is "$1" "$2" ||
    fail "$3: $1 is '$(notes_query "$1" 2>&1)', expected '$2'; the file holds '$(cat "$NOTES_FILE" 2>/dev/null)'"
}

# mount_tmpfs DIR SIZE: mounts a tmpfs of SIZE (as mount's size option takes
# it, e.g. 512k) on DIR, made if need be, for the owner alone; it is unmounted
# on exit. Returns non-zero when this user may not mount.
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2,mode=0700" tmpfs "$1" 2>/dev/null || return 1
  _mounts+=("$1")
}

# popup_menus PID: the menus PID shows now (its windows on the root window that the window
# manager leaves alone, as it does a menu or a tool tip, not a tray icon), one id a line.
popup_menus() {
  local w
  xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null | while read -r w; do
    if xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
      xwininfo -children -id "$w" 2>/dev/null | grep -q 'Parent window id: .*(the root window)'; then
      echo "$w"
    fi
  done
}

_menu_count_is() { (($(popup_menus "$1" | grep -c .) == $2)); }

# wait_for_menus PID COUNT: waits until PID shows COUNT menus (a submenu counts), then prints
# their ids.
wait_for_menus() {
  wait_until _menu_count_is "$1" "$2" ||
    fail "expected $2 menu(s) of pid $1, found $(popup_menus "$1" | grep -c .)"
  popup_menus "$1"
}

# tray_icon PID: the window of PID's icon in the tray, once the tray has taken it in.
_print_tray_icon() {
  local w managed
  managed=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-fA-F]*' |
    while read -r w; do echo $((w)); done)
  # The icon's window has no name: searched for by the process alone. The tray has taken it in
  # as a window of its own, where the menus stand on the root window.
  w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null |
    grep -vxF -f <(echo "${managed:-none}") | while read -r w; do
      xwininfo -children -id "$w" 2>/dev/null | grep -q 'Parent window id: .*(the root window)' ||
        echo "$w"
    done | head -n 1)
  [[ -n $w ]] && echo "$w"
}
tray_icon() {
  wait_until _print_tray_icon "$1" >/dev/null || fail "pid $1 shows no icon in the tray"
  _print_tray_icon "$1"
}

# centre_of WIN: "X Y" of the middle of the window on screen.
centre_of() {
  local x y w h
  read -r x y w h <<<"$(window_geometry "$1")"
  echo "$((x + w / 2)) $((y + h / 2))"
}

# start_property_log WIN...: records every change of the windows' opacity and state, and of the
# root's stacking and active window, with the X server's times (propertylog, $PROPERTYLOG), in
# the file PROPERTY_LOG, a new one at each call; returns once it listens. With PROPERTY_PIXEL="X Y"
# each opacity change also records the screen's colour there.
start_property_log() {
  : "${PROPERTYLOG:?set PROPERTYLOG to the propertylog helper the build makes}"
  _property_logs=$((${_property_logs:-0} + 1))
  PROPERTY_LOG=$TEST_TMP/properties.$_property_logs
  local pixel=()
  [[ -z ${PROPERTY_PIXEL:-} ]] || read -r -a pixel <<<"--pixel $PROPERTY_PIXEL"
  [[ -z ${PROPERTY_PIXEL:-} || -z ${SCREEN_DISPLAY:-} ]] || pixel+=(--screen "$SCREEN_DISPLAY")
  "$PROPERTYLOG" "${pixel[@]}" "$@" </dev/null >"$PROPERTY_LOG" 2>"$TEST_TMP/propertylog.err" &
  _started_pids+=("$!")
  wait_until grep -qx ready "$PROPERTY_LOG" ||
    fail "propertylog did not start: $(cat "$TEST_TMP/propertylog.err")"
}

# expect_no_flag_recorded WIN...: no recorded state of the windows demanded attention, at any
# moment; states read too late to tell ("?") are counted in the log.
expect_no_flag_recorded() {
  local wins flagged unread
  wins=$(printf '%s|' "$@")
  wins=${wins%|}
  flagged=$(grep -E "^[0-9]+ ($wins) state .*DEMANDS_ATTENTION" "$PROPERTY_LOG" || true)
  [[ -z $flagged ]] || fail "a note demanded attention: $(tr '\n' ';' <<<"$flagged")"
  unread=$(grep -cE "^[0-9]+ ($wins) state \?$" "$PROPERTY_LOG" || true)
  log "states of the notes recorded: $(grep -cE "^[0-9]+ ($wins) state " "$PROPERTY_LOG" || true), changed again before they could be read: $unread"
}

# expect_no_opacity_recorded WHY WIN...: the program set no opacity on the windows at any moment
# start_property_log recorded.
expect_no_opacity_recorded() {
  local why=$1 wins sent
  shift
  wins=$(printf '%s|' "$@")
  sent=$(grep -E "^[0-9]+ (${wins%|}) opacity " "$PROPERTY_LOG" || true)
  [[ -z $sent ]] || fail "opacity sent $why: $(head -n 5 <<<"$sent" | tr '\n' ';')"
}

# fade_verdict WIN: judges the first fade of WIN from the opacities the program set, as recorded
# by start_property_log: from fully transparent through many values to opaque over about 1.4 s,
# never falling, slow at the start. Prints "ok: ..." or what is wrong. The times are the server's,
# so a busy machine changes how many steps there are, not what they say.
fade_verdict() {
  awk -v w="$1" '
    BEGIN { n = 0 }
    $2 == w && $3 == "opacity" { t[n] = $1; v[n] = $4; n++ }
    END {
      if (n == 0) { print "no opacity was set"; exit }
      if (v[0] != "?" && v[0] > 0.01) { printf "the fade did not start transparent but at %s\n", v[0]; exit }
      for (i = 1; i < n; i++) if (v[i] == "1.000000") { end = i; break }
      if (!end) { printf "the fade never reached opaque: %d values\n", n; exit }
      d = t[end] - t[0]
      if (d < 1300 || d > 3000) { printf "the fade took %d ms, expected about 1400\n", d; exit }
      last = 0; between = 0
      for (i = 0; i <= end; i++) {
        if (v[i] == "?") continue
        if (v[i] + 0 < last - 0.002) { printf "the opacity fell from %s to %s\n", last, v[i]; exit }
        last = v[i] + 0
        if (v[i] > 0.01 && v[i] < 0.99) between++
        f = (t[i] - t[0]) / 1400
        if (f < 0.12 && v[i] > 0.1) { printf "not slow at the start: %s after %d ms\n", v[i], t[i] - t[0]; exit }
        if (f > 0.45 && f < 0.55 && (v[i] < 0.25 || v[i] > 0.75)) { printf "%s halfway through, expected about 0.5\n", v[i]; exit }
      }
      if (between < 8) { printf "only %d values between transparent and opaque\n", between; exit }
      printf "ok: %d values between transparent and opaque over %d ms\n", between, d
    }' "$PROPERTY_LOG"
}

# fade_pixels WIN: the screen colours recorded at WIN's opacity changes (PROPERTY_PIXEL), one a
# line, in order.
fade_pixels() { awk -v w="$1" '$2 == w && $3 == "opacity" && NF > 4 { print $5 }' "$PROPERTY_LOG"; }

# raise_attempts: what the program's rises sent and how each went, from its log
# (QT_LOGGING_RULES="pemblet.raise.debug=true"), one line each.
raise_attempts() { grep -o 'pemblet.raise: .*' "$PEMBLET_LOG" || true; }

# front_after_ms UNDER NOTE...: how long after the first opacity change of the first rise the
# server's recorded order first shows the notes above UNDER in their order (the last one
# frontmost), in the server's milliseconds, at most; "never" when it does not. The windows must
# be among those start_property_log records.
front_after_ms() {
  local under=$1
  shift
  awk -v under="$under" -v list="$*" '
    BEGIN { n = split(list, notes, " "); for (i = 1; i <= n; i++) isnote[notes[i]] = i }
    $3 == "opacity" && ($2 in isnote) && start == "" { start = $1 }
    start != "" && $3 == "order" && $1 >= start {
      delete pos
      for (i = 4; i <= NF; i++) pos[$i] = i
      ok = (under in pos)
      for (i = 1; i <= n && ok; i++)
        ok = (notes[i] in pos) && pos[notes[i]] > pos[under] && (i == 1 || pos[notes[i]] > pos[notes[i - 1]])
      if (ok) { print $1 - start; found = 1; exit }
    }
    END { if (!found) print "never" }' "$PROPERTY_LOG"
}

# start_notes COUNT ARGS...: starts the program with ARGS, its raises telling in its log how they
# went, and makes COUNT notes in all with Ctrl+N; their ids, oldest first, are in NOTES.
start_notes() {
  local count=$1 i note
  shift
  QT_LOGGING_RULES="pemblet.raise.debug=true" start_pemblet "$@"
  NOTES=("$(wait_for_windows "$PEMBLET_PID" 1)")
  expect_active "${NOTES[0]}" "first note"
  for ((i = 1; i < count; i++)); do
    xdotool key ctrl+n
    note=$(wait_for_windows "$PEMBLET_PID" $((i + 1)) | grep -vxF -f <(printf '%s\n' "${NOTES[@]}")) ||
      fail "no note $((i + 1)) after Ctrl+N"
    expect_active "$note" "note $((i + 1))"
    NOTES+=("$note")
  done
}

# terminal_over_notes: a black terminal over the whole screen, in front of the newest note, that
# the user works in; each line typed into it goes to the file TYPED. Its id is in TERMINAL.
terminal_over_notes() {
  TYPED=$TEST_TMP/typed
  start_xterm -geometry 240x70+0+0 -bg black -fg white -e sh -c 'exec cat >"$1"' sh "$TYPED"
  TERMINAL=$(wait_for_windows "$XTERM_PID" 1)
  xdotool mousemove 60 820 click 1
  cover "$TERMINAL" "${NOTES[-1]}" "terminal over the notes"
  wait_until test -e "$TYPED" || fail "the terminal's command did not start"
}

# back_to_terminal: the user clicks into the terminal of terminal_over_notes, at a place the notes
# leave free, which brings it in front of them again.
back_to_terminal() {
  xdotool mousemove 60 820 click 1
  cover "$TERMINAL" "${NOTES[-1]}" "the terminal over the notes again"
}

# centre_colour WIN: the colour of the screen at the middle of a window.
centre_colour() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  pixel_at $((x + w / 2)) $((y + h / 2))
}

# shows_at_centre WIN COLOUR: the screen shows COLOUR at the middle of WIN.
shows_at_centre() { [[ $(centre_colour "$1") == "$2" ]]; }

# expect_seen_in_front NOTE WHAT: the server stacks NOTE above the terminal of
# terminal_over_notes, and where pixels can be read, a person sees it.
expect_seen_in_front() {
  wait_until server_above "$1" "$TERMINAL" ||
    fail "$2: the note is not in front of the terminal: the server stacks $(last_order)"
  if pixels_readable; then
    wait_until shows_at_centre "$1" "$NOTE_COLOUR" || fail "$2: the note cannot be seen"
  fi
}

# rise_count: how many rises have come to an end so far, by the program's log: a means that
# worked, or nothing sent: nothing covered the notes, or no means would keep them under a window
# kept above.
rise_count() {
  raise_attempts | grep -cE ' worked within |nothing covers the notes|no means keeps the notes' || true
}

# wait_for_rise N: waits until N rises have come to an end.
_rises_reached() { (($(rise_count) >= $1)); }
wait_for_rise() {
  wait_until -t 20 _rises_reached "$1" ||
    fail "no rise number $1 within 20 s; the rises so far: $(raise_attempts | tr '\n' ';')"
}

# expect_every_means_worked: no rise had to try a second means, and none said the notes could
# not be raised.
expect_every_means_worked() {
  local refused
  refused=$(raise_attempts | grep ' was refused ' || true)
  [[ -z $refused ]] || fail "a means was refused: $(raise_attempts | tr '\n' ';')"
  ! grep -q 'refuses to bring the notes to the front' "$PEMBLET_LOG" ||
    fail "the program warned: $(grep 'refuses to bring' "$PEMBLET_LOG")"
}

# use_slow_disk: sets $shim to a copy of the slow-disk library ($SLOWSYNC) in the scratch
# directory (LD_PRELOAD splits its value at spaces, wherever the build is) and names its $gate:
# while nothing is at that path, every fsync and fdatasync of a program it is preloaded into waits.
use_slow_disk() {
  : "${SLOWSYNC:?set SLOWSYNC to the slow-disk library}"
  shim=$TEST_TMP/slowsync.so
  cp "$SLOWSYNC" "$shim"
  gate=$TEST_TMP/gate
}

# expect_order_held WHAT LOW... -- HIGH...: at every recorded moment, each window of LOW that the
# server shows stands below each shown window of HIGH.
expect_order_held() {
  local what=$1 wrong
  shift
  wrong=$(awk -v windows="$*" '
    BEGIN {
      n = split(windows, words, " "); high = 0
      for (i = 1; i <= n; i++) { if (words[i] == "--") high = 1; else if (high) hi[words[i]] = 1; else lo[words[i]] = 1 }
    }
    $3 == "order" {
      for (i = 4; i <= NF; i++) if ($i in hi) for (j = i + 1; j <= NF; j++) if ($j in lo) { print; next }
    }' "$PROPERTY_LOG")
  [[ -z $wrong ]] || fail "$what: the server stacked them otherwise (time, root, bottom to top): $(head -n 3 <<<"$wrong" | tr '\n' ';')"
}

# last_order: the windows the server showed last, bottom to top, as recorded.
last_order() { awk '$3 == "order" { line = $0 } END { $0 = line; $1 = $2 = $3 = ""; print substr($0, 4) }' "$PROPERTY_LOG"; }

# set_wm_state WIN add|remove NAME: asks the window manager, as a pager would, to set or clear the
# window's _NET_WM_STATE_NAME, and waits until it has. A terminal that has just started may not be
# settled yet, and the window managers then drop the request: it waits for the window to be
# managed, and asks again whenever the state has not come a while after the last request.
_wm_state_is() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null) || return 1
  if [[ $2 == add ]]; then [[ $state == *"_NET_WM_STATE_$3"* ]]; else [[ $state != *"_NET_WM_STATE_$3"* ]]; fi
}
_managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
_ask_wm_state() {
  _wm_state_is "$@" && return 0
  "$WMPROBE" state "$@" || return 1
  wait_until -t 3 _wm_state_is "$@"
}
set_wm_state() {
  wait_until _managed "$1" || fail "window $1 is not managed"
  local asked=0
  until _ask_wm_state "$@"; do
    asked=$((asked + 1))
    ((asked < 10)) ||
      fail "the window manager did not $2 $3 on $1 after $asked requests: $(xprop -id "$1" _NET_WM_STATE 2>&1)"
  done
}

# server_above A B: as the server last stacked them (recorded by start_property_log, which must
# record both), window A stands above window B. Unlike _NET_CLIENT_LIST_STACKING, which fluxbox
# leaves behind when a window changes layer, this is what the screen shows.
server_above() { [[ " $(last_order | sed 's/ /  /g') " == *" $2 "*" $1 "* ]]; }

# answer_start_problem PID WHAT: a start that cannot go on shows one message box (titled
# Pemblet, with the focus); Return dismisses it, and the start ends with status 1.
answer_start_problem() {
  local box
  box=$(wait_for_windows "$1" 1 30) || fail "$2: no message box"
  wait_until title_is "$box" Pemblet || fail "$2: the window shown is not the message box"
  expect_focus "$box" "$2: the message box"
  xdotool key Return
  wait_for_exit "$1" 30
  expect_eq "$EXIT_STATUS" 1 "exit status after $2"
}
