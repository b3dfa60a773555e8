#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  juce-modules-source fst-dev libboost-dev
  libasound2-dev libjack-jackd2-dev jackd2 libflac-dev libvorbis-dev libogg-dev
  libfreetype-dev libpng-dev libjpeg-dev libx11-dev libxcb1-dev libxtst-dev libxinerama-dev libxext-dev libxrandr-dev libxcursor-dev libgl-dev
  libgl1-mesa-dri libglx-mesa0
  xvfb xauth x11-utils openbox fonts-lato fonts-open-sans fonts-dejavu-core
  # The window managers the stand-alone window is tested under; xfwm4 reaches its settings over a
  # session bus of its own (dbus-run-session).
  fluxbox icewm metacity xfwm4 dbus-daemon
  # Sets the desktop scale (Gdk/WindowScalingFactor) on the tests' virtual screens, as a desktop
  # session's settings daemon does.
  xsettingsd
  libgtest-dev libgmock-dev libbenchmark-dev
  libsoundtouch-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable real-time priority; answer for it.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections 2>/dev/null || true
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
