#!/usr/bin/env bash
# Runs a command on a virtual X display with one window manager for the whole run. A bare X server
# lacks the atoms a window manager announces (JUCE's windows fail without them); starting it once
# here keeps parallel test processes from each starting and stopping one of their own.
#
# With ctest as the command, it also starts a pool of further displays, each with its own window
# manager (one per processor, or PELLIN_DISPLAYS of them), and gives CTest the pool as the resource
# "displays". A test that asks for one (RESOURCE_GROUPS displays:1) shows its windows on a display
# of its own, where no window of a parallel test takes the keyboard focus from it.
set -euo pipefail
if [ -z "${PELLIN_DISPLAY_READY:-}" ]; then
  exec env PELLIN_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

children=()
pool=""
cleanup() {
  for pid in "${children[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${children[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$pool" ]; then
    rm -rf "$pool"
  fi
}
trap cleanup EXIT

# Starts the window manager on the display in DISPLAY and waits until it has announced itself.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  children+=($!)
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      return
    fi
    sleep 0.1
  done
}

start_window_manager

if [ "${1:-}" = ctest ]; then
  pool=$(mktemp -d)
  count=${PELLIN_DISPLAYS:-$(nproc)}
  ids=()
  # Numbers from 100 up: JUCE opens display 0 when DISPLAY is unset, which a test of the program
  # without a display relies on finding no server.
  number=99
  while [ "${#ids[@]}" -lt "$count" ]; do
    number=$((number + 1))
    if [ "$number" -gt 199 ]; then
      echo "with-display.sh: no free display number for virtual display $((${#ids[@]} + 1)) of $count" >&2
      exit 1
    fi
    if [ -e "/tmp/.X$number-lock" ]; then
      continue
    fi
    # The server writes its number once it takes connections, and ends at once if the number is
    # taken after all.
    Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$pool/$number" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do
      if [ -s "$pool/$number" ] || ! kill -0 "$server" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    if [ ! -s "$pool/$number" ]; then
      kill "$server" 2>/dev/null || true
      wait "$server" 2>/dev/null || true
      continue
    fi
    children+=("$server")
    DISPLAY=":$number" start_window_manager
    ids+=("{\"id\": \"$number\", \"slots\": 1}")
  done
  (
    IFS=,
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [${ids[*]}]}]}"
  ) >"$pool/displays.json"
  set -- "$@" --resource-spec-file "$pool/displays.json"
fi

# Not exec: the displays and window managers are stopped when the command ends.
"$@"
