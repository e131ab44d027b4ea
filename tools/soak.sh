#!/usr/bin/env bash
# Soak under Wine: the real tessuvo.exe answers the demo chat window at polling
# interval 0 for MINUTES minutes, a new command as soon as the last reply has
# arrived. Checks every reply and standard error; prints the exchanges
# answered, the replies per minute and the responder's resident memory, sampled
# each minute. Builds what it needs in build/windows (not in a BUILD_DIR given).
#   tools/soak.sh MINUTES [BUILD_DIR]
# BUILD_DIR: build/windows by default, or $WINDOWS_BUILD_DIR. Uses its own
# Wine prefix (build/wineprefix-soak) and display, so other Wine runs may go on
# beside it. Logs and the transcript go to build/soak/ (build/soak.log: the
# console).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:?usage: tools/soak.sh MINUTES [BUILD_DIR]}
build=${2:-${WINDOWS_BUILD_DIR:-$root/build/windows}}
if [ "$build" = "$root/build/windows" ]; then
  "$root/tools/build-preset.sh" windows tessuvo-demo-programs || exit 1
fi
export PYTHONDONTWRITEBYTECODE=1
mkdir -p "$root/build"
# Room for start-up, calibration (about 25 s) and the last exchange; the
# harness ends its own processes on SIGTERM.
limit=$(python3 -c "import sys; print(int(float(sys.argv[1]) * 60 + 300))" "$minutes")
timeout -k 30 "$limit" python3 "$root/tools/conversation/soak.py" "$minutes" --build-dir "$build" \
  --out-dir "$root/build/soak" --prefix "$root/build/wineprefix-soak" | tee "$root/build/soak.log"
