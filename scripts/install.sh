#!/usr/bin/env bash
# Builds Tarnwick (Release) and installs it for you: the program, its desktop
# entries (launcher, tarnwick:// links, "Pin with Tarnwick" for files) and
# icons under a prefix, ~/.local unless told otherwise. No root needed.
#
#   scripts/install.sh [--prefix DIR] [--build-dir DIR] [--no-build]
#   scripts/install.sh --uninstall [--prefix DIR]
#
# --no-build installs what DIR already holds (the tests install their own
# build this way).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$HOME/.local"
build="$root/build/release"
do_build=1
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --uninstall) uninstall=1; shift ;;
    *) echo "install.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
prefix=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
manifest="$prefix/share/tarnwick/installed-files.txt"

if [ "$uninstall" = 1 ]; then
  [ -f "$manifest" ] || { echo "install.sh: nothing installed under $prefix" >&2; exit 1; }
  while IFS= read -r f; do rm -f -- "$f"; done <"$manifest"
  rm -f -- "$manifest"
  rmdir --ignore-fail-on-non-empty "$prefix/share/tarnwick" "$prefix/lib/tarnwick" 2>/dev/null || true
  echo "Removed Tarnwick from $prefix"
  exit 0
fi

if [ "$do_build" = 1 ]; then
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build"
fi

mkdir -p "$prefix/share/tarnwick"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --install "$build" --prefix "$prefix" >"$log"
# The manifest lists what was put there, for --uninstall.
sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$log" | sort -u >"$manifest"

# Tell the desktop about the new entries and icons; each tool is optional.
apps="$prefix/share/applications"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" 2>/dev/null || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" 2>/dev/null || true
# tarnwick:// links open in Tarnwick; only a per-user default is written.
if [ "$prefix" = "$HOME/.local" ] && command -v xdg-mime >/dev/null; then
  xdg-mime default tarnwick.desktop x-scheme-handler/tarnwick 2>/dev/null || true
fi
echo "Installed Tarnwick under $prefix (remove it with: scripts/install.sh --uninstall --prefix $prefix)"
