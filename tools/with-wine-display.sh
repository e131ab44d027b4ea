#!/usr/bin/env bash
# Runs a command with a private Xvfb display and a Wine prefix inside the build
# folder, then stops exactly the processes it started.
#   tools/with-wine-display.sh COMMAND [ARGS...]
# Exports DISPLAY, WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES for COMMAND.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogues while the prefix is created.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
xvfb_log=$(mktemp)
cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" >/dev/null 2>&1 || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "$xvfb_log"
}
trap cleanup EXIT
start_xvfb 120 180 "$xvfb_log" -screen 0 1280x1024x24 -noreset || { echo "no free X display between :120 and :180" >&2; exit 1; }
display=$xvfb_display
export DISPLAY=:$display

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

"$@"
