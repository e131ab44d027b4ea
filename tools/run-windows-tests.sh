#!/usr/bin/env bash
# Runs the desktop layer's Windows tests under Wine on a private Xvfb display,
# then the desktop benchmark, which prints figures and never fails the run.
#   tools/run-windows-tests.sh [BUILD_DIR]
# BUILD_DIR is the windows preset's build folder: build/windows by default, or
# $WINDOWS_BUILD_DIR (the default one is built first). Extra gtest options can go in $GTEST_ARGS; set
# SKIP_DESKTOP_BENCHMARK=1 to run the tests alone. Exits non-zero when any test
# fails or the test program is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--on-display" ]; then
  build=$2
  # A hung Wine program must not hang the test command.
  # shellcheck disable=SC2086
  timeout 300 wine "$build/tests/windows/desktop_windows_tests.exe" ${GTEST_ARGS:-}
  status=$?
  [ "$status" -eq 124 ] && echo "the Windows tests did not finish within 300 s" >&2
  bench=$build/bench/desktop/bench_desktop.exe
  if [ -f "$bench" ] && [ "${SKIP_DESKTOP_BENCHMARK:-0}" != 1 ]; then
    printf '\n--- desktop benchmark (figures only) ---\n'
    timeout 300 wine "$bench" || echo "the desktop benchmark ended with status $? (not a test failure)"
  fi
  exit "$status"
fi

build=${1:-${WINDOWS_BUILD_DIR:-$root/build/windows}}
if [ "$build" = "$root/build/windows" ]; then
  "$root/tools/build-preset.sh" windows || exit 1
fi
tests=$build/tests/windows/desktop_windows_tests.exe
if [ ! -f "$tests" ]; then
  echo "$tests is missing: build it first (cmake --preset windows && cmake --build --preset windows)" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
# A prefix of its own: the other Wine runs may go on beside it, and ending
# its Wine server ends no one else's.
WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-windows-tests} exec "$root/tools/with-wine-display.sh" "$0" --on-display "$build"
