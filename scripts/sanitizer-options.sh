# Sourced by the scripts that run a sanitizer build's tests (test.sh,
# test-whole.sh): how the sanitizers' runtimes report, in one place.
#   tolva_sanitizer_options <project root>
# The build makes every UBSan report end its process (-fno-sanitize-recover),
# so a report fails the test it comes from; here it is told with its stack.
# Leaks inside third-party libraries are suppressed by library name
# (tests/sanitizers/lsan.supp); our own code never is.
tolva_sanitizer_options() {
  local root=$1
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
}
