#!/bin/sh
# Usage: run_tests.sh BUILD ASAN_BUILD FUZZ_BUILD CROSS_BUILD...
# Every test: the unit and end-to-end tests of the normal build, the unit
# tests of the sanitizer build, the fuzzers of the fuzz build, the unit and
# end-to-end tests once more on sdl12-compat, the unit tests of each cross
# build (32-bit ARM, 32-bit MIPS) under qemu-user, and the power cuts of the
# virtual handheld (label vm, in the cross build that has them), which run
# beside the cross builds' unit tests. Runs all of them and fails if any
# failed.
set -u
build=$1
asan=$2
fuzz=$3
shift 3
jobs=$(nproc)
status=0

section() {
  echo "== $1"
  start=$(date +%s)
}
took() {
  echo "== took $(($(date +%s) - start)) s"
}

section "unit and end-to-end tests"
(cd "$build" && ctest -j "$jobs" --output-on-failure) || status=1
took

section "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -L unit -j "$jobs" --output-on-failure) || status=1
took

section "fuzzers under AddressSanitizer, a bounded number of inputs each"
(cd "$fuzz" && ctest -L fuzz -j "$jobs" --output-on-failure) || status=1
took

section "unit and end-to-end tests on sdl12-compat"
sh "$(dirname "$0")/test_sdl12_compat.sh" "$build" || status=1
took

# The virtual handheld's cuts take a minute or two of their own and need no
# display: they run while the cross builds' unit tests do, and what they
# printed is shown when they are done.
vm_build=""
for cross in "$@"; do
  if (cd "$cross" && ctest -N -L '^vm$' | grep -q ' vm\.'); then
    vm_build=$cross
  fi
done
if [ -n "$vm_build" ]; then
  vm_log=$(mktemp)
  vm_start=$(date +%s)
  (cd "$vm_build" && ctest -L '^vm$' --output-on-failure >"$vm_log" 2>&1) &
  vm_tests=$!
fi

for cross in "$@"; do
  section "unit tests of the cross build $cross under qemu-user"
  (cd "$cross" && ctest -L unit -j "$jobs" --output-on-failure) || status=1
  took
done

if [ -n "$vm_build" ]; then
  section "power cuts of the virtual handheld ($vm_build), begun with the cross builds"
  wait "$vm_tests" || status=1
  cat "$vm_log"
  rm -f "$vm_log"
  start=$vm_start
  took
fi

exit $status
