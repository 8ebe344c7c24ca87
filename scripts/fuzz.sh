#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan, UBSan, libFuzzer; in build/fuzz) and
# runs each for a while on its corpus.
#
#   ./scripts/fuzz.sh                    every target, 60 s each
#   ./scripts/fuzz.sh 300 rtf_text       one target, 300 s
#   ./scripts/fuzz.sh --list             the targets' names
#   ./scripts/fuzz.sh --fresh 10         from the committed seeds only, as CI
#                                        runs it (a clean clone learned nothing)
#
# A run keeps what it learns in build/fuzz/corpus/<target>/ (the seeds in
# fuzz/corpus/<target>/ stay as committed). A crash, a hang (an input that
# takes longer than TOLVA_FUZZ_TIMEOUT seconds, 10 by default), a leak or a
# failed property is kept under fuzz/crashes/<target>/ with the command that
# reproduces it, and the script ends with status 1.
#
# Every run mutates from the same seed (TOLVA_FUZZ_SEED, 1 by default), so
# runs from the same corpus take much the same path (not all of it: what a
# target finds also leans on addresses and Qt's hashing): a clean
# `--fresh 60` here goes over most of what a `--fresh 10` in CI will.
#
# Environment: TOLVA_FUZZ_JOBS (build jobs, default all cores),
# TOLVA_FUZZ_TIMEOUT (seconds per input), TOLVA_FUZZ_SEED (0: a new one
# each run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
targets_dir="$root/fuzz/targets"

all_targets() { for f in "$targets_dir"/*.cpp; do basename "$f" .cpp; done; }

if [ "${1:-}" = --list ]; then all_targets; exit 0; fi
fresh=0
if [ "${1:-}" = --fresh ]; then fresh=1; shift; fi
seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < <(all_targets); fi
for t in "${targets[@]}"; do
  [ -f "$targets_dir/$t.cpp" ] || { echo "fuzz: no target '$t' (see --list)" >&2; exit 2; }
done

"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
# A configure that failed leaves a cache but no build file: configure again.
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVA_FUZZ=ON -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCH=OFF >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "${TOLVA_FUZZ_JOBS:-$(nproc)}" --target "${build_targets[@]}"

timeout=${TOLVA_FUZZ_TIMEOUT:-10}
# Symbolised reports; UB is fatal (the build makes it so) and reported with
# its stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
seed=${TOLVA_FUZZ_SEED:-1}
scratch=""
if [ $fresh -eq 1 ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
failed=()
for t in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$t"
  work="$build/corpus/$t"
  [ -n "$scratch" ] && work="$scratch/$t"
  seeds="$root/fuzz/corpus/$t"
  crashes="$root/fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  args=(-max_total_time="$seconds" -seed="$seed" -timeout="$timeout" -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$crashes/")
  [ -f "$root/fuzz/dict/$t.dict" ] && args+=(-dict="$root/fuzz/dict/$t.dict")
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  before=$(ls -A "$crashes" | grep -v '\.txt$' | sort || true)
  echo "== fuzz $t: ${seconds}s"
  log="$build/fuzz-$t.log"
  status=0
  "$binary" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "$log" | tail -3 || true
  after=$(ls -A "$crashes" | grep -v '\.txt$' | sort || true)
  new=$(comm -13 <(echo "$before") <(echo "$after") | grep -v '^$' || true)
  if [ $status -ne 0 ] || [ -n "$new" ]; then
    failed+=("$t")
    echo "!! fuzz $t found a fault (exit $status); log: $log"
    grep -E '^(==[0-9]+==ERROR|==fuzz property failed|SUMMARY|.*runtime error)' -A3 "$log" | head -20 || true
    for f in $new; do
      {
        echo "Found by scripts/fuzz.sh on $(date -u +%Y-%m-%dT%H:%MZ). Reproduce:"
        echo "  $binary $crashes/$f"
        echo "Minimise:"
        echo "  $binary -minimize_crash=1 -runs=10000 -exact_artifact_path=$crashes/$f.min $crashes/$f"
      } >"$crashes/$f.txt"
      echo "   kept: fuzz/crashes/$t/$f  (reproduce: $binary $crashes/$f)"
    done
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found in: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, nothing found"
