#!/usr/bin/env bash
# Builds the product and runs its main job. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"

if [ -f "$build/vst/vstplugin.so" ]; then
  mkdir -p "$HOME/.vst"
  cp "$build/vst/vstplugin.so" "$HOME/.vst/Pellin2.so"
  echo "Installed $HOME/.vst/Pellin2.so"
else
  # Until the plug-in exists, the main job is the engine's real-time benchmark.
  "$build/bench/engine/engine_bench" --benchmark_filter=engineBlock --benchmark_counters_tabular=true
fi
