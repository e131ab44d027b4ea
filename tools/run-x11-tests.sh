#!/usr/bin/env bash
# The X11 tests of the Linux edition (build/linux, the linux preset): against
# a real Xvfb, and the XWayland pixel test against Weston's headless backend
# with Xwayland. Takes X displays in :300-:349 only and ends every process it
# started, by its id.
#   tools/run-x11-tests.sh [GoogleTest arguments]
#   tools/run-x11-tests.sh --bench      the desktop layer's figures instead
# Builds the linux preset first. Logs and Chromium's profile go to
# build/linux/x11-test-out.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/linux
out=$build/x11-test-out
tests=$build/tests/x11/x11_tests
"$root/tools/build-preset.sh" linux || exit 1
[ -x "$tests" ] || { echo "build the linux preset first: $tests is missing" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"

started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display_free() {
  [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ] &&
    ! grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}
free_display() {
  local n
  for n in $(seq "$1" 349); do display_free "$n" && { echo "$n"; return 0; }; done
  return 1
}

# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
start_xvfb 300 349 "$out/xvfb.log" -screen 0 1280x1024x24 -noreset || { echo "no free X display in :300-:349" >&2; exit 1; }
started+=("$xvfb_pid")
export DISPLAY=":$xvfb_display"

# Weston reserves the lowest X display number without a lock file in /tmp.
# In a mount namespace of its own, with a /tmp whose lock files hold every
# number below ours, it takes ours; clients reach it through the abstract
# socket. Without the right to a namespace the XWayland test is skipped.
# The output folder (Weston's log and runtime folder) may itself lie under
# /tmp: the shell keeps it as its working folder and mounts that back into the
# private /tmp (without canonicalizing, "." is still the covered folder).
xwayland_display=""
runtime=$out/weston-runtime
mkdir -m 700 "$runtime"
weston_in_own_tmp='
out=$1; cd "$out" || exit 97
mount -t tmpfs -o mode=1777 tessuvo-x11-test-tmp /tmp || exit 97
case "$out" in /tmp/*) mkdir -p "$out" && mount --no-canonicalize --bind . "$out" || exit 97 ;; esac
mkdir -m 1777 /tmp/.X11-unix || exit 97
n=0; while [ "$n" -lt "$2" ]; do printf "%10d\n" $$ > "/tmp/.X$n-lock"; n=$((n + 1)); done
shift 2
exec weston "$@"'
if number=$(free_display $((xvfb_display + 1))) && unshare --mount true 2>/dev/null; then
  XDG_RUNTIME_DIR=$runtime unshare --mount --propagation private sh -c "$weston_in_own_tmp" weston "$out" "$number" \
    --backend=headless-backend.so --xwayland --socket=tessuvo-x11-test --width=1024 --height=768 \
    --log="$out/weston.log" >"$out/weston-console.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    # Weston names the display in its log once Xwayland may be started on it.
    grep -q "xserver listening on display :$number" "$out/weston.log" 2>/dev/null && { xwayland_display=":$number"; break; }
    sleep 0.05
  done
  # Where Weston could run, its failure must not pass as a skipped test.
  [ -n "$xwayland_display" ] || { echo "Weston did not offer an Xwayland display; see $out/weston.log" >&2; weston_failed=1; }
fi

if [ "${1:-}" = "--bench" ]; then
  "$build/bench/x11/tessuvo-x11-bench"
else
  TESSUVO_TEST_OUT=$out TESSUVO_XWAYLAND_DISPLAY=$xwayland_display "$tests" "$@"
  status=$?
  [ "${weston_failed:-0}" = 1 ] && status=1
  exit "$status"
fi
