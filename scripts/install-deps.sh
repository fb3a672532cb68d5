#!/usr/bin/env bash
# Installs the Debian packages the build, the saver and the tests need, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev libx11-dev libxrandr-dev libxdamage-dev
  libfreetype-dev libfontconfig-dev libgtk-3-dev fonts-dejavu-extra
  libgtest-dev libbenchmark-dev libpng-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  xscreensaver
  dpkg-dev man-db lintian zip unzip
  weston xwayland openbox
)

# --windows: only the cross compiler and Wine of the Windows stage of the
# tests. Optional: when they cannot be had, that stage skips.
windows=false
if [ "${1:-}" = "--windows" ]; then
  windows=true
  packages=(g++-mingw-w64-x86-64 wine64)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if $windows; then
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
      --no-install-recommends "${missing[@]}"; } >/dev/null 2>&1 || echo "Could not install ${missing[*]}"
  exit 0
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
