#!/usr/bin/env bash
# Runs a command on a virtual X display with one window manager for the whole run. A bare X server
# lacks the atoms a window manager announces (JUCE's windows fail without them); starting it once
# here keeps parallel test processes from each starting and stopping one of their own.
set -euo pipefail
if [ -z "${PELLIN_DISPLAY_READY:-}" ]; then
  exec env PELLIN_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    break
  fi
  sleep 0.1
done
"$@"
