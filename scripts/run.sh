#!/usr/bin/env bash
# Builds the product, installs the plug-in into ~/.vst and starts the stand-alone program.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The same configuration as scripts/test.sh, so that either command reuses what the other built.
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$(nproc)" --target vstplugin standalone_app

mkdir -p "$HOME/.vst"
cp "$build/vst/Pellin2.so" "$HOME/.vst/Pellin2.so"
echo "Installed $HOME/.vst/Pellin2.so"

# The program needs a display; on a machine without one it runs on a virtual one, where nobody
# sees its window, so say so.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  echo "No display (DISPLAY is not set): Pellin2 runs on a hidden virtual screen, where its window cannot be seen." >&2
  echo "It keeps running until stopped: press Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/standalone/standalone"
fi
exec "$build/standalone/standalone"
