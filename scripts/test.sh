#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests
# on the offscreen Qt platform, X11 tests under their own Xvfb and openbox.
#
#   TOLVA_SANITIZE=1 ./scripts/test.sh     build with ASan and UBSan
#   ./scripts/test.sh -L unit              extra arguments go to ctest
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build="$root/build/test"
sanitize=OFF
if [ "${TOLVA_SANITIZE:-0}" = 1 ]; then
  build="$root/build/test-sanitize"; sanitize=ON
  . "$root/scripts/sanitizer-options.sh"
  tolva_sanitizer_options "$root"
fi
export CCACHE_BASEDIR="$root"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_SANITIZE=$sanitize >/dev/null
cmake --build "$build"
jobs=$(nproc)
cd "$build"
# X11 tests drive a real server, window manager and clients; under heavy
# machine load one can miss a timing window, so a failed test gets one more run.
ctest --output-on-failure -j "$jobs" --repeat until-pass:2 "$@"
