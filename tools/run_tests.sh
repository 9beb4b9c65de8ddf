#!/bin/sh
# Every test: the unit and end-to-end tests of the normal build, then the unit
# tests of the sanitizer build, then the fuzzers of the fuzz build. Runs all of
# them and fails if any failed.
set -u
build=$1
asan=$2
fuzz=$3
jobs=$(nproc)
status=0

echo "== unit and end-to-end tests"
(cd "$build" && ctest -j "$jobs" --output-on-failure) || status=1

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -L unit -j "$jobs" --output-on-failure) || status=1

echo "== fuzzers under AddressSanitizer, a bounded number of inputs each"
(cd "$fuzz" && ctest -L fuzz -j "$jobs" --output-on-failure) || status=1

exit $status
