#!/usr/bin/env bash
# Proves the packages that tools/package.sh builds into dist/:
# - the zip holds exactly tessuvo.exe, 快速上手.md and SHA256SUMS, the checksums
#   match, the .exe needs no DLL beside it and runs its failure path under Wine;
# - the .deb holds /usr/bin/tessuvo and its documents, declares its libraries,
#   installs with apt-get, runs the failure path of the dialogue on a private
#   Xvfb display (exit status 3, both streams exact) and, as the Wayland
#   edition, on a private headless sway, and removes cleanly.
#   tools/check-packages.sh              builds both packages first
#   tools/check-packages.sh --no-build   checks dist/ as it is
# Installs and removes the package `tessuvo` on this machine (as root or sudo);
# refuses to start when it is installed already.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C.UTF-8
if [ "${1:-}" != "--no-build" ]; then
  "$root/tools/package.sh" || { echo "FAIL tools/package.sh"; exit 1; }
fi

version=$(sed -n 's/^project(Tessuvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
work=$(mktemp -d)
xvfb_pid=""
installed_here=false
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else fail "$what"; fi; }
cleanup() {
  if $installed_here && dpkg-query -W -f='${Status}' tessuvo 2>/dev/null | grep -q 'ok installed'; then
    $sudo apt-get remove -y -q tessuvo >/dev/null 2>&1 || true
  fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
same_lines() { diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") >&2; }

check_zip() {
  local top=tessuvo-$version-windows-x64
  local zip=dist/$top.zip
  [ -f "$zip" ] || { fail "$zip is missing"; return; }
  check "zip holds exactly tessuvo.exe, 快速上手.md and SHA256SUMS in $top/" \
    same_lines "$(unzip -Z1 "$zip" | sort)" "$(printf '%s\n' "$top/SHA256SUMS" "$top/tessuvo.exe" "$top/快速上手.md" | sort)"
  unzip -q -d "$work/zip" "$zip" || { fail "unzip $zip"; return; }
  local folder=$work/zip/$top
  check "SHA256SUMS names the two other files" \
    same_lines "$(sed 's/^[0-9a-f]\{64\}  //' "$folder/SHA256SUMS" | sort)" "$(printf '%s\n' tessuvo.exe 快速上手.md)"
  check "SHA256SUMS matches" bash -c "cd '$folder' && sha256sum --strict --quiet -c SHA256SUMS"
  check "the guide in the zip is docs/快速上手.md" cmp -s "$folder/快速上手.md" docs/快速上手.md
  local format dlls
  format=$(x86_64-w64-mingw32-objdump -f "$folder/tessuvo.exe" 2>/dev/null | sed -n 's/.*file format //p')
  check "tessuvo.exe is a 64-bit Windows program ($format)" test "$format" = pei-x86-64
  # mingw's own runtime DLLs are all lib*.dll; Windows' system DLLs are not.
  dlls=$(x86_64-w64-mingw32-objdump -p "$folder/tessuvo.exe" | sed -n 's/^\s*DLL Name: //p' | paste -sd ' ')
  check "tessuvo.exe is statically linked (imports only $dlls)" \
    bash -c "! grep -qi '\\blib' <<<'$dlls' && [ -n '$dlls' ]"
  # The stripped .exe from the zip still runs: its failure path under Wine, in
  # a prefix of its own so that ending its Wine server ends no one else's.
  if WINEPREFIX=$root/build/package-windows/wineprefix "$root/tools/with-wine-display.sh" python3 "$root/tests/exe/drive_tessuvo.py" "$folder/tessuvo.exe" \
      invalid-interval >"$work/wine.log" 2>&1; then
    ok "the zipped tessuvo.exe under Wine: failure path, exit status 3"
  else
    cat "$work/wine.log"; fail "the zipped tessuvo.exe under Wine: failure path"
  fi
}

# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"

check_deb() {
  local arch deb
  arch=$(dpkg --print-architecture)
  deb=dist/tessuvo_${version}_$arch.deb
  [ -f "$deb" ] || { fail "$deb is missing"; return; }
  local expected_files
  expected_files=$(printf '%s\n' ./usr/bin/tessuvo ./usr/bin/tessuvo-x11 ./usr/bin/tessuvo-wayland \
                     ./usr/share/doc/tessuvo/copyright ./usr/share/doc/tessuvo/快速上手.md
                   for image in docs/images/*.png; do echo "./usr/share/doc/tessuvo/images/${image##*/}"; done)
  check "the .deb holds exactly /usr/bin/tessuvo with its two editions, the guide, its images and the copyright file" \
    same_lines "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)" "$(sort <<<"$expected_files")"
  check "package tessuvo $version for $arch" same_lines \
    "$(dpkg-deb -f "$deb" Package Version Architecture)" \
    "$(printf 'Package: tessuvo\nVersion: %s\nArchitecture: %s' "$version" "$arch")"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  check "Depends: $depends" bash -c "grep -q 'libc6' <<<'$depends' && grep -q 'libx11-6' <<<'$depends' && grep -q 'libxtst6' <<<'$depends' && grep -q 'libxfixes3' <<<'$depends' && grep -q 'libwayland-client0' <<<'$depends' && grep -q 'libxkbcommon0' <<<'$depends'"

  # The package is installed machine-wide: two runs of this script at once
  # (two clones, two jobs of ./test) take turns here; the lock goes with the
  # script's end, after the clean-up has removed the package.
  exec 8>/tmp/tessuvo-package-install.lock
  if ! flock -w 900 8; then
    fail "another check of the package held /tmp/tessuvo-package-install.lock for 15 minutes"; return
  fi
  if dpkg-query -W -f='${Status}' tessuvo 2>/dev/null | grep -q 'ok installed'; then
    fail "tessuvo is installed on this machine already: remove it first (apt-get remove tessuvo)"
    return
  fi
  installed_here=true
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 \
      "./$deb" >"$work/install.log" 2>&1; then
    cat "$work/install.log"; fail "apt-get install ./$deb"; return
  fi
  ok "apt-get install ./$deb"
  check "/usr/bin/tessuvo belongs to the package" bash -c "dpkg -S /usr/bin/tessuvo | grep -q '^tessuvo:'"
  check "the installed guide is docs/快速上手.md" cmp -s /usr/share/doc/tessuvo/快速上手.md docs/快速上手.md
  if start_xvfb 400 449 "$work/xvfb.log" -screen 0 1280x1024x24; then
    export DISPLAY=:$xvfb_display
    check "/usr/bin/tessuvo on Xvfb $DISPLAY: failure path, exit status 3, both streams exact" \
      python3 "$root/tools/drive-failure-path.py" /usr/bin/tessuvo
  else
    fail "no free X display between :400 and :449"
  fi
  # The same failure path as the Wayland edition, which the tessuvo command
  # picks on sway: its libraries are installed with it.
  check "/usr/bin/tessuvo on headless sway: the Wayland edition, failure path, exit status 3, both streams exact" \
    env -u DISPLAY python3 "$root/tools/wayland/sway_session.py" --out "$root/build/package-linux/sway" -- \
    python3 "$root/tools/drive-failure-path.py" --wayland /usr/bin/tessuvo
  if $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=300 tessuvo \
      >"$work/remove.log" 2>&1; then
    ok "apt-get remove tessuvo"
  else
    cat "$work/remove.log"; fail "apt-get remove tessuvo"
  fi
  check "removed cleanly: no /usr/bin/tessuvo*, no /usr/share/doc/tessuvo, package not installed" \
    bash -c "[ ! -e /usr/bin/tessuvo ] && [ ! -e /usr/bin/tessuvo-x11 ] && [ ! -e /usr/bin/tessuvo-wayland ] && [ ! -e /usr/share/doc/tessuvo ] && ! dpkg-query -W -f='\${Status}' tessuvo 2>/dev/null | grep -q 'ok installed'"
}

check_zip
check_deb
echo "packages: $failures failed checks"
[ "$failures" -eq 0 ]
