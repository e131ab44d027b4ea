#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when missing.
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev
          g++-mingw-w64-x86-64 wine wine64 xvfb xdotool x11-utils imagemagick python3
          dpkg-dev file unzip)
# The Linux edition's end-to-end runs: the chat page in Chromium, also under Weston with Xwayland.
packages+=(chromium fonts-noto-cjk fonts-noto-color-emoji weston xwayland)
# The Linux edition's build (Xlib, XTest) and its X11 tests (xclip, xmodmap, setxkbmap).
packages+=(libx11-dev libxtst-dev xclip x11-xserver-utils x11-xkb-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
