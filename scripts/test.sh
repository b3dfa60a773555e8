#!/usr/bin/env bash
# Builds everything and runs every test. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$jobs"
# GUI tests need a display; xvfb-run gives them a real X server.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

if [ -z "${SKIP_TSAN:-}" ] && [ -f tests/tsan-targets.txt ]; then
  # The thread-handover code also runs under ThreadSanitizer, in a build of its own.
  tsan=${build}-tsan
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON \
    -DPELLIN_SANITIZE_THREAD=ON -DPELLIN_BUILD_BENCHMARKS=OFF
  mapfile -t targets < tests/tsan-targets.txt
  cmake --build "$tsan" -j "$jobs" --target "${targets[@]}"
  # Tests that belong to this run carry the label "tsan".
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -L tsan --timeout 600
fi
