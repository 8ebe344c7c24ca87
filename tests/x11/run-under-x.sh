#!/usr/bin/env bash
# Runs one command under its own Xvfb (Composite on, -noreset) with a window
# manager (openbox unless --wm says otherwise), in a monitor layout given by
# --layout, and tears everything down afterwards, whatever happens. Used by
# ctest for every X11 test.
#
#   run-under-x.sh [--layout L] [--wm W] [--keep-shot FILE] -- command args...
#
# Window managers (TOLVA_X11_WM tells the test which one runs):
#   openbox        no compositor (default)
#   openbox-picom  openbox with picom (xrender back end) compositing, no
#                  wallpaper: the compositor paints the desktop itself
#   openbox-picom-shadows  the same with picom drawing shadows around
#                  windows, as desktops set it up (a test that needs a
#                  wallpaper sets _XROOTPMAP_ID itself)
#   fluxbox        no compositor
#   i3             tiling; the tests' own config (tests/x11/i3-config)
#   xfwm4          with its compositor on
#   xfwm4-nocomp   with its compositor off
#   mutter         mutter --x11 --replace (compositing)
#   kwin           kwin_x11 --replace (compositing)
#
# Layouts (A is the primary monitor, 1600x900; B is 1280x1024):
#   single         one 1920x1080 monitor
#   side           A left, B right
#   side-right     B left, A right
#   stacked        A above B
#   stacked-below  B above A
#   qhd            one 2560x1440 monitor (benchmarks)
#   twin-4k        two 3840x2160 monitors side by side (benchmarks)
set -u
layout=side
wm=openbox
shot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --layout) layout=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    --keep-shot) shot=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run-under-x: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "run-under-x: no command" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/tolva-x11.XXXXXX)
xvfb_pid=""; wm_pid=""; cm_pid=""; cmd_pid=""

cleanup() {
  local rc=$?
  [ -n "$cmd_pid" ] && kill -TERM "$cmd_pid" 2>/dev/null
  [ -n "$cm_pid" ] && kill "$cm_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$cm_pid" ] && wait "$cm_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

case "$layout" in
  single)        fb=1920x1080; a=1920/508x1080/286+0+0;   b="" ;;
  side)          fb=2880x1024; a=1600/423x900/238+0+0;    b=1280/338x1024/270+1600+0 ;;
  side-right)    fb=2880x1024; a=1600/423x900/238+1280+0; b=1280/338x1024/270+0+0 ;;
  stacked)       fb=1600x1924; a=1600/423x900/238+0+0;    b=1280/338x1024/270+0+900 ;;
  stacked-below) fb=1600x1924; a=1600/423x900/238+0+1024; b=1280/338x1024/270+0+0 ;;
  qhd)           fb=2560x1440; a=2560/677x1440/381+0+0;   b="" ;;
  twin-4k)       fb=7680x2160; a=3840/1016x2160/571+0+0;  b=3840/1016x2160/571+3840+0 ;;
  *) echo "run-under-x: unknown layout $layout" >&2; exit 2 ;;
esac

# -noreset keeps the RandR monitors when the last client disconnects.
Xvfb -displayfd 3 -screen 0 "${fb}x24" -nolisten tcp -noreset +extension Composite \
  +extension RANDR 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
if [ ! -s "$dir/display" ]; then
  echo "run-under-x: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(cat "$dir/display")"

# Monitor A takes the output "screen" so that exactly the declared monitors exist.
xrandr --setmonitor '*A' "$a" screen >/dev/null || { echo "run-under-x: setmonitor A failed" >&2; exit 1; }
if [ -n "$b" ]; then
  xrandr --setmonitor B "$b" none >/dev/null || { echo "run-under-x: setmonitor B failed" >&2; exit 1; }
fi

case "$wm" in
  openbox|openbox-picom|openbox-picom-shadows)
                wm_cmd=(openbox --config-file "$here/openbox-rc.xml") ;;
  fluxbox)      wm_cmd=(fluxbox -rc "$dir/fluxbox-init")
                printf 'session.screen0.toolbar.visible: true\nsession.screen0.toolbar.placement: BottomCenter\n' >"$dir/fluxbox-init" ;;
  i3)           wm_cmd=(i3 -c "$here/i3-config") ;;
  xfwm4)        wm_cmd=(xfwm4 --compositor=on) ;;
  xfwm4-nocomp) wm_cmd=(xfwm4 --compositor=off) ;;
  mutter)       wm_cmd=(mutter --x11 --replace) ;;
  kwin)         wm_cmd=(kwin_x11 --replace) ;;
  *) echo "run-under-x: unknown window manager $wm" >&2; exit 2 ;;
esac
command -v "${wm_cmd[0]}" >/dev/null || { echo "run-under-x: ${wm_cmd[0]} is not installed" >&2; exit 1; }
# Every process of the run (the window manager's titles too) sees the same
# fonts, whatever the machine has.
export FONTCONFIG_FILE="$here/../harness/fonts.conf"
# The window manager keeps whatever it writes (fluxbox's ~/.fluxbox) in the run.
mkdir "$dir/wm-home"
if [ "$wm" = fluxbox ]; then
  # No wallpaper: its setter opens a message window of its own where it fails.
  mkdir "$dir/wm-home/.fluxbox"
  printf 'background: none\n' >"$dir/wm-home/.fluxbox/overlay"
  cp "$dir/fluxbox-init" "$dir/wm-home/.fluxbox/init"
fi
HOME="$dir/wm-home" "${wm_cmd[@]}" >"$dir/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "run-under-x: $wm did not start" >&2; cat "$dir/wm.log" >&2; exit 1
fi

# Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection.
compositor_running() {
  python3 - <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
EOF
}

# A window manager that composites takes the selection once its compositor
# runs, after it has announced itself as the window manager: the tests start
# when it draws the screen.
case "$wm" in
  xfwm4|mutter|kwin)
    for _ in $(seq 200); do compositor_running && break; sleep 0.05; done
    if ! compositor_running; then
      echo "run-under-x: $wm did not start compositing" >&2; cat "$dir/wm.log" >&2; exit 1
    fi ;;
esac

if [ "$wm" = openbox-picom ] || [ "$wm" = openbox-picom-shadows ]; then
  command -v picom >/dev/null || { echo "run-under-x: picom is not installed" >&2; exit 1; }
  # No configuration file of the machine's: fading stays off, and shadows
  # too unless the mode asks for them.
  shadows=()
  [ "$wm" = openbox-picom-shadows ] && shadows=(--shadow)
  HOME="$dir/wm-home" picom --backend xrender --config /dev/null "${shadows[@]}" >"$dir/cm.log" 2>&1 &
  cm_pid=$!
  for _ in $(seq 200); do compositor_running && break; sleep 0.05; done
  if ! compositor_running; then
    echo "run-under-x: picom did not start" >&2; cat "$dir/cm.log" >&2; exit 1
  fi
fi

export TOLVA_X11_TEST=1 TOLVA_X11_LAYOUT="$layout" TOLVA_X11_WM="$wm" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# No session bus: the tray and portals take their X11 paths. An address
# that leads nowhere, not an unset one: without an address libdbus starts a
# bus through X11 by forking from a process full of threads, which can hang
# the forked child (seen under the address sanitizer).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
# Temporary files of the run go with it: the browser engine writes into its
# profile folder until the process ends, after a test has removed it.
mkdir "$dir/tmp"
export TMPDIR="$dir/tmp"

"$@" &
cmd_pid=$!
wait "$cmd_pid"
rc=$?
cmd_pid=""
if [ -n "$shot" ]; then import -window root "$shot" 2>/dev/null || true; fi
exit $rc
