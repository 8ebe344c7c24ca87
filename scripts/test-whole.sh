#!/usr/bin/env bash
# Runs every unit test binary whole, in one process: once in its own order
# and once shuffled. ctest runs each test in a process of its own, which hides
# a test that leans on what an earlier one left behind (allocator settings,
# environment variables, caches, files) or that passes only alone.
#
#   TOLVA_SHUFFLE_SEED=N ./scripts/test-whole.sh    another shuffled order
# Expects the build of ./scripts/test.sh (build/test, or TOLVA_BUILD_DIR, such as
# build/test-sanitize).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOLVA_BUILD_DIR:-$root/build/test}"
tests="$build/tests"
# A sanitizer build (TOLVA_BUILD_DIR=build/test-sanitize) reports as test.sh
# has it report.
if grep -q '^TOLVA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  . "$root/scripts/sanitizer-options.sh"
  tolva_sanitizer_options "$root"
fi
seed=${TOLVA_SHUFFLE_SEED:-4217}
echo "Unit test binaries whole, in their own order and shuffled with seed $seed"

passed=0
failed=0
failures=()
for binary in "$tests"/tests_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name=$(basename "$binary")
  for order in own shuffled; do
    args=()
    [ "$order" = shuffled ] && args=(--gtest_shuffle "--gtest_random_seed=$seed")
    log=$(mktemp)
    if (cd "$tests" && QT_QPA_PLATFORM=offscreen timeout 1200 "$binary" "${args[@]}") >"$log" 2>&1; then
      passed=$((passed + 1))
      echo "ok      $name ($order)"
    else
      failed=$((failed + 1))
      failures+=("$name ($order)")
      echo "FAILED  $name ($order)"
      grep -E '^\[  FAILED  \]|Failure|^Note: Randomizing' "$log" | head -40
    fi
    rm -f "$log"
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
