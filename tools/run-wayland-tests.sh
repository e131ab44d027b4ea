#!/usr/bin/env bash
# The Wayland tests of the Linux edition (build/linux, the linux preset):
# against a real headless sway, which refuses to run as root, so when root
# runs this it runs as an unprivileged user of its own (tessuvo-wltest, made
# when missing); any other user runs it as themselves. Either way with a
# private 0700 runtime folder and session bus. Its XWayland is off, so it
# takes no X display. The tests run as root and reach its socket by path,
# and start their clients (GTK3, Chromium) as that user. Ends every process
# it started, by its id.
#   tools/run-wayland-tests.sh [GoogleTest arguments]
#   tools/run-wayland-tests.sh --bench      the desktop layer's figures instead
# Builds the linux preset first. Logs go to build/linux/wayland-test-out.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/linux
out=$build/wayland-test-out
tests=$build/tests/wayland/wayland_tests
"$root/tools/build-preset.sh" linux || exit 1
[ -x "$tests" ] || { echo "build the linux preset first: $tests is missing" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
chmod 755 "$out"

uid=$(id -u)
gid=$(id -g)
if [ "$uid" -eq 0 ]; then
  user=tessuvo-wltest
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      { echo "cannot make the user $user" >&2; exit 1; }
  fi
  uid=$(id -u "$user")
  gid=$(id -g "$user")
fi
runtime=$out/runtime
home=$out/home
mkdir -m 700 "$runtime" "$home"
chown "$uid:$gid" "$runtime" "$home"
cat >"$out/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1280x800 position 0 0 scale 1
default_border none
default_floating_border none
focus_follows_mouse no
CONF
chmod 644 "$out/sway.conf"

# Each started process leads a session of its own, and cleanup ends the whole
# group: ending dbus-run-session alone leaves its sway running.
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -- "-$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do
    for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

as_user=(env -i PATH=/usr/bin:/bin HOME="$home"
         XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman)
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups "${as_user[@]}")
# The session bus lives as long as sway; the address goes to the tests' clients.
setsid "${as_user[@]}" dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec sway -c "$1"' \
  "$out/bus-address" "$out/sway.conf" >"$out/sway.log" 2>&1 &
started+=($!)
swaysock=""
for _ in $(seq 100); do
  swaysock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -1)
  [ -S "$runtime/wayland-1" ] && [ -n "$swaysock" ] && break
  sleep 0.05
done
[ -S "$runtime/wayland-1" ] && [ -n "$swaysock" ] || { echo "sway did not start; see $out/sway.log" >&2; exit 1; }

unset DISPLAY
export WAYLAND_DISPLAY=$runtime/wayland-1 SWAYSOCK=$swaysock XDG_RUNTIME_DIR=$runtime
export TESSUVO_TEST_OUT=$out TESSUVO_TEST_UID=$uid TESSUVO_TEST_GID=$gid TESSUVO_TEST_HOME=$home
export TESSUVO_TEST_BUS=$(cat "$out/bus-address" 2>/dev/null)
export TESSUVO_BUILD=$build
if [ "${1:-}" = "--bench" ]; then
  "$build/bench/wayland/tessuvo-wayland-bench"
else
  "$tests" "$@"
fi
