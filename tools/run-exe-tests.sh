#!/usr/bin/env bash
# Runs the real tessuvo.exe under Wine on a private virtual screen, its standard
# input a pipe that answers the dialogue: a non-integer interval must end with
# exit status 3 and the two error lines; a valid run must reach the polling
# cycle, where it is stopped from outside. Then the failure path again at 120
# and 144 dpi, each in a prefix of its own whose LogPixels says so: the
# start-up line must report 1.25 and 1.50. (Wine reports the scale but does not
# rescale cursor coordinates, so only the detection is run at these scales.)
#   tools/run-exe-tests.sh            (builds tessuvo.exe in build/windows first)
#   TESSUVO_EXE=path/to/tessuvo.exe tools/run-exe-tests.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${TESSUVO_EXE:-$root/build/windows/tessuvo.exe}
[ -n "${TESSUVO_EXE:-}" ] || "$root/tools/build-preset.sh" windows tessuvo
[ -f "$exe" ] || { echo "$exe is missing: build the windows preset first" >&2; exit 1; }

status=0
# Prefixes of its own: the other Wine runs may go on beside it.
for scenario in invalid-interval valid-run; do
  echo "tessuvo.exe: $scenario"
  WINEPREFIX=$root/build/wineprefix-exe "$root/tools/with-wine-display.sh" \
    python3 "$root/tests/exe/drive_tessuvo.py" "$exe" "$scenario" \
    || status=1
done
for dpi in 120 144; do
  echo "tessuvo.exe: invalid-interval at $dpi dpi"
  WINEPREFIX=$root/build/wineprefix-dpi$dpi "$root/tools/with-wine-display.sh" \
    python3 "$root/tests/exe/drive_tessuvo.py" "$exe" invalid-interval --dpi "$dpi" || status=1
done
exit $status
