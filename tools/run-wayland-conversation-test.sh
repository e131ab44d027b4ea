#!/usr/bin/env bash
# The Linux edition's end-to-end runs on Wayland: each on a private headless
# sway 1.7, run with its clients as an unprivileged user of the scripts' own
# (tools/wayland/sway_session.py; sway refuses root). Builds the linux preset
# first.
#   tools/run-wayland-conversation-test.sh [--modes LIST | --gestures | --xwayland-client | --scale2 |
#                                           --out-of-reach | --decoys [--focus-only] | --gtk |
#                                           --two-instances [--figures] |
#                                           --figures] [BINARY]
# With no option, the conversation test: BINARY (build/linux/tessuvo by
# default, which picks the Wayland edition on sway) answers the chat page in
# Chromium running natively on Wayland, as in the X11 edition's conversation
# test. --modes plays it with the page as hard as real clients (LIST: a comma
# list of slow-copy, hover, plain, drop-paste; see tools/linux-chat/page.html).
# --gestures runs the X11 edition's gesture cases (Enter that only breaks the
# line, a refused paste, a late copy). --xwayland-client plays the
# conversation with the page's Chromium under sway's XWayland on the same
# desktop (sway's XWayland takes an X display 0-32); --scale2 with the output
# at scale 2. --out-of-reach runs build/linux/tessuvo-x11 on sway's XWayland
# against the native page: it must say the window is out of its reach.
# --decoys runs a foot terminal over the input point, over the probe, and
# taking the focus, which must get nothing; with --focus-only the responder
# runs without SWAYSOCK, as on a wlroots compositor without sway's IPC, and
# keeps its keys from foot by the focus alone. --gtk answers into a GTK3 entry.
# --two-instances runs two responders on one desktop (with --figures, each
# alone too, latencies side by side). --figures prints the figures of both
# editions in one run (pixel read, paste of the 500-character mixed text
# beside wtype and xdotool, own overhead of a short reply, idle CPU); it fails
# only when a reply comes out wrong or it cannot run.
# Logs, transcripts and screenshots go to build/wayland-*/. Each step takes
# at most about 8 minutes. Ends with "N passed, N failed"; exits non-zero
# when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build-preset.sh" linux || exit 1
here=$root/tools/wayland
script=wayland_conversation_test.py
options=()
out=$root/build/wayland-conversation
binary_default=$root/build/linux/tessuvo
case ${1:-} in
  --modes) options=(--modes "${2:?--modes needs a list}"); out=$root/build/wayland-conversation-${2//,/-}; shift 2 ;;
  --gestures) script=wayland_gesture_cases.py; out=$root/build/wayland-gestures; shift ;;
  --xwayland-client) options=(--xwayland-client); out=$root/build/wayland-conversation-xwayland-client; shift ;;
  --scale2) options=(--scale 2); out=$root/build/wayland-conversation-scale2; shift ;;
  --out-of-reach) script=out_of_reach_test.py; out=$root/build/wayland-out-of-reach
    binary_default=$root/build/linux/tessuvo-x11; shift ;;
  --decoys) script=wayland_decoy_cases.py; out=$root/build/wayland-decoys; shift
    if [ "${1:-}" = --focus-only ]; then options=(--focus-only); out=$out-focus-only; shift; fi ;;
  --gtk) script=wayland_gtk_test.py; out=$root/build/wayland-gtk; shift ;;
  --two-instances) script=wayland_two_instances_test.py; out=$root/build/wayland-two-instances; shift
    if [ "${1:-}" = --figures ]; then options=(--figures); shift; fi ;;
  --figures) script=wayland_figures.py; out=$root/build/wayland-figures; shift ;;
esac
binary=${1:-$binary_default}
export PYTHONDONTWRITEBYTECODE=1
mkdir -p "$root/build"

# The harness ends its processes itself on SIGTERM; the time limit only
# guards against a hang.
log=$out.log
timeout -k 30 600 python3 "$here/$script" "${options[@]}" --binary "$binary" --out-dir "$out" | tee "$log"
"$root/tools/harness-verdict.sh" "$log"
