#!/usr/bin/env bash
# Builds everything and runs every test. Installs what is missing first.
# SKIP_TSAN or SKIP_ASAN (set to anything) leave out the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Each part reports how long it took, and the processor time used so far, so that the cost of the
# whole run stays visible.
started=$SECONDS
took() {
  echo "== $1: $((SECONDS - started)) s; processor time so far, user and system (this shell, then its commands):"
  times
  started=$SECONDS
}

jobs=$(nproc)
# The same configuration as scripts/run.sh, so that either command reuses what the other built.
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$jobs"
took "Release build"
# GUI tests need a display and a window manager; the wrapper gives them both for the whole run.
bash scripts/with-display.sh \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
took "Release tests"

if [ -z "${SKIP_TSAN:-}" ] && [ -f tests/tsan-targets.txt ]; then
  # The thread-handover code also runs under ThreadSanitizer, in a build of its own.
  tsan=${build}-tsan
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON \
    -DPELLIN_SANITIZE_THREAD=ON -DPELLIN_BUILD_BENCHMARKS=OFF
  mapfile -t targets < tests/tsan-targets.txt
  cmake --build "$tsan" -j "$jobs" --target "${targets[@]}"
  took "ThreadSanitizer build"
  # Tests that belong to this run carry the label "tsan".
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -L tsan --timeout 600
  took "ThreadSanitizer tests"
fi

if [ -z "${SKIP_ASAN:-}" ] && [ -f tests/asan-targets.txt ]; then
  # Memory faults and undefined behaviour of the non-GUI libraries, in a build of its own. It is a
  # Release build like the first one, and JUCE is built without sanitizers, so JUCE's objects come
  # from the compiler cache.
  asan=${build}-asan
  cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
    -DPELLIN_SANITIZE_ADDRESS=ON -DPELLIN_BUILD_BENCHMARKS=OFF
  mapfile -t targets < tests/asan-targets.txt
  cmake --build "$asan" -j "$jobs" --target "${targets[@]}"
  took "AddressSanitizer build"
  # Every test of the executables built here runs; test executables left unbuilt only show up as
  # "<target>_NOT_BUILT" entries. Any sanitizer report ends its test process with an error.
  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    bash scripts/with-display.sh \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs" -E '_NOT_BUILT$' --no-tests=error --timeout 600
  took "AddressSanitizer tests"
fi
