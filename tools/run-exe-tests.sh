#!/usr/bin/env bash
# Runs the real tessuvo.exe under Wine on a private virtual screen, its standard
# input a pipe that answers the dialogue: a non-integer interval must end with
# exit status 3 and the two error lines; a valid run must reach the polling
# cycle, where it is stopped from outside.
#   tools/run-exe-tests.sh            (after building the windows preset)
#   TESSUVO_EXE=path/to/tessuvo.exe tools/run-exe-tests.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${TESSUVO_EXE:-$root/build/windows/tessuvo.exe}
[ -f "$exe" ] || { echo "$exe is missing: build the windows preset first" >&2; exit 1; }

status=0
for scenario in invalid-interval valid-run; do
  echo "tessuvo.exe: $scenario"
  "$root/tools/with-wine-display.sh" python3 "$root/tests/exe/drive_tessuvo.py" "$exe" "$scenario" \
    || status=1
done
exit $status
