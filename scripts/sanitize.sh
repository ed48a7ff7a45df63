#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own folder (build-asan/) and runs the unit and gui tests there. Any
# sanitizer report ends the test that made it, so the run fails. Extra
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
export BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # -O1 with line tables only: a second full build on a small machine, and
  # still readable reports. The benchmarks are not tests and are left out.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DKOVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DKOVA_BENCH=OFF
fi
scripts/build.sh

# halt_on_error: the first report ends the program with a failure.
# detect_leaks: leaks of our own are reported; what a system library keeps
# until exit by design is listed in the suppressions file, each with its
# reason.
asan="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

cd "$BUILD_DIR"
status=0
# As in scripts/test.sh, a test that was skipped or did not run fails the run.
run_tests() {
  local out
  out="$(mktemp)"
  ctest --output-on-failure --parallel "$(nproc)" "$@" 2>&1 | tee "$out" || status=1
  if grep -q -e "tests did not run" -e "Not Run" -e "\*\*\*Skipped" "$out"; then
    echo "sanitize.sh: a test was skipped or did not run" >&2
    status=1
  fi
  rm -f "$out"
}
ASAN_OPTIONS="$asan:${ASAN_OPTIONS:-}" LSAN_OPTIONS="suppressions=$root/scripts/sanitize-leaks.supp:${LSAN_OPTIONS:-}" \
  run_tests -L 'unit|gui' -LE engine --no-tests=error "$@"

# Tests labelled "engine" run Qt WebEngine (Chromium) or the media framework
# in our process. They still run under both sanitizers, with two allowances
# for faults that are the engines' and not ours:
# - new_delete_type_mismatch=0: Chromium's own code frees objects through a
#   pointer of another size (reported inside WebContentsAdapter's
#   destructor, in libQt6WebEngineCore), which would end every such test;
# - the engines' leaks at exit, listed in sanitize-engine-leaks.supp.
ASAN_OPTIONS="$asan:new_delete_type_mismatch=0:${ASAN_OPTIONS:-}" \
  LSAN_OPTIONS="suppressions=$root/scripts/sanitize-engine-leaks.supp:${LSAN_OPTIONS:-}" \
  run_tests -L engine "$@"
exit "$status"
