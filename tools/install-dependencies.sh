#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when missing.
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev
          g++-mingw-w64-x86-64 wine wine64 xvfb xdotool x11-utils imagemagick python3
          dpkg-dev file unzip)
# The Linux edition's end-to-end runs: the chat page in Chromium, also under Weston with Xwayland.
packages+=(chromium fonts-noto-cjk fonts-noto-color-emoji weston xwayland)
# The Linux edition's build (Xlib, XTest) and its X11 tests (xclip, xmodmap, setxkbmap).
packages+=(libx11-dev libxtst-dev libxfixes-dev xclip x11-xserver-utils x11-xkb-utils)
# Desktops as operators have them: input methods on a private session bus, a GTK3 entry,
# a terminal as the decoy window, and hostile clipboard owners written with python3-xlib.
packages+=(dbus fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3 ibus ibus-gtk3 ibus-libpinyin
           python3-gi gir1.2-gtk-3.0 xterm python3-xlib)
# A real window manager that can be replaced mid-run, and a compositing manager for calibration.
packages+=(openbox picom)
# The Wayland edition's build (libwayland-client, wayland-scanner, xdg-output, xkbcommon) and its
# tests and end-to-end runs on headless sway: a Wayland terminal as the decoy, wtype beside the
# responder's typing, grim for the screen, wl-clipboard for the clipboard, useradd for the
# desktop's own user.
packages+=(libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev sway foot wtype grim wl-clipboard
           passwd)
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
