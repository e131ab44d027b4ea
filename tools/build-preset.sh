#!/usr/bin/env bash
# Makes sure a preset's build is there and up to date, so that every script
# the README names works on a fresh clone: installs missing packages,
# configures the preset once, then builds it (or only the targets given).
# Quiet unless something fails; a build that is up to date costs a second.
#   tools/build-preset.sh PRESET [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:?usage: tools/build-preset.sh PRESET [TARGET...]}
shift
"$root/tools/install-dependencies.sh"
cd "$root"
# One build of a preset at a time: steps of ./test that run side by side each
# make sure of the same preset.
mkdir -p build
exec 9>"build/.$preset.lock"
flock 9
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "build/$preset/CMakeCache.txt" ]; then
  echo "configuring the $preset preset..."
  cmake --preset "$preset" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
targets=(); [ $# -gt 0 ] && targets=(--target "$@")
cmake --build --preset "$preset" -j 2 "${targets[@]}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
