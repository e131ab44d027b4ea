#!/usr/bin/env bash
# The Linux edition's end-to-end runs against the chat page in Chromium, each
# on a private Xvfb display. Builds the linux preset first.
#   tools/run-linux-conversation-test.sh [--xwayland | --modes LIST | --input-methods | --figures | --decoys |
#                                         --gestures | --loop | --stalls | --gtk-stalls | --desktops |
#                                         --two-instances [--figures]] [BINARY]
# With no option, the conversation test: BINARY (build/linux/tessuvo by
# default) answers the page as in the Windows edition's conversation test.
# --xwayland plays the same conversation with the page under Xwayland in
# Weston, nested in Xvfb. --modes plays it on X11 with the page as hard as
# real clients: LIST is a comma list of slow-copy, hover and plain (see
# tools/linux-chat/page.html). --input-methods plays it with fcitx5 and then
# ibus in Pinyin mode in Chromium's key path (each on a private session bus),
# and a shorter round in English mode. --figures runs the figures benchmark
# (typing beside xdotool on X11 and under Xwayland, pixel sample, clipboard
# read, own overhead, idle CPU), which prints figures and fails only when typed
# text or a reply comes out wrong or it cannot run; FIGURES_X11_ONLY=1 leaves
# out Xwayland; then the paste figures (paste, typed keys and xdotool side by
# side, with and without fcitx5 Pinyin, in Chromium and a GTK3 entry). Logs,
# transcripts and screenshots go to build/linux-conversation/,
# build/linux-conversation-xwayland/, build/linux-conversation-MODE.../,
# build/linux-conversation-input-methods/, build/linux-figures/ and
# build/linux-paste-figures/, or build/linux-decoys/. --decoys runs the decoy
# cases on X11: an xterm over the input point, one over the probe point, one
# that takes the focus, one that keeps it when the chat is clicked, and the
# responder must send none of them anything. --gestures runs the page modes
# in which a gesture does not take effect (Enter does not send, the paste is
# refused, a copy lands after the wait under a selection highlight), logs in
# build/linux-gestures/. --loop runs the cases in which every gesture's
# effect is seen (tools/linux-chat/loop_cases.py: a sign-in streak, every
# second paste swallowed, a selection that grows over new messages, the
# operator's clipboard taken just before the paste, a GTK3 chat client), logs
# in build/linux-loop/.
# --stalls plays the conversation with the whole browser stopped now and then
# (SIGSTOP: 1.3 s as each reply begins, 0.3-1.5 s at random in between);
# --gtk-stalls types replies into a GTK3 entry that ignores Ctrl+V, stopped the
# same way (build/linux-conversation-stalls/, build/linux-gtk-stalls/).
# --desktops runs Openbox replaced by Openbox mid-run, a refusal held for a
# minute, and a calibration under picom (build/linux-desktops/).
# --two-instances runs two responders on one display, each calibrated on its
# own chat page, with commands arriving in both chats within 100 ms
# (build/linux-two-instances/); with --figures after it, each chat plays the
# same rounds again with its responder alone, and the latencies are printed
# side by side.
# Ends with "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build-preset.sh" linux || exit 1
mode=conversation
page_modes=""
options=()
case ${1:-} in
  --xwayland) mode=xwayland; shift ;;
  --modes) page_modes=${2:?--modes needs a list}; shift 2 ;;
  --input-methods) mode=input-methods; shift ;;
  --figures) mode=figures; shift ;;
  --decoys) mode=decoys; shift ;;
  --gestures) mode=gestures; shift ;;
  --loop) mode=loop; shift ;;
  --stalls) mode=stalls; shift ;;
  --gtk-stalls) mode=gtk-stalls; shift ;;
  --desktops) mode=desktops; shift ;;
  --two-instances) mode=two-instances; shift
    if [ "${1:-}" = --figures ]; then options=(--figures); shift; fi ;;
esac
binary=${1:-$root/build/linux/tessuvo}
export PYTHONDONTWRITEBYTECODE=1
mkdir -p "$root/build"

# The harness ends its processes itself on SIGTERM; the time limits only
# guard against a hang.
if [ "$mode" = figures ]; then
  xwayland=(--xwayland)
  [ "${FIGURES_X11_ONLY:-0}" = 1 ] && xwayland=()
  if timeout -k 30 900 python3 "$root/tools/linux-chat/figures_bench.py" "${xwayland[@]}" --binary "$binary" \
      --out-dir "$root/build/linux-figures" &&
     timeout -k 30 1800 python3 "$root/tools/linux-chat/paste_figures.py" --binary "$binary" \
      --out-dir "$root/build/linux-paste-figures"; then
    echo "1 passed, 0 failed"
    exit 0
  fi
  echo "FAIL the benchmark's typed text or replies were wrong, or it could not run"
  echo "0 passed, 1 failed"
  exit 1
fi

out=$root/build/linux-conversation; script=linux_conversation_test.py
if [ "$mode" = xwayland ]; then options=(--xwayland); out=$root/build/linux-conversation-xwayland; fi
if [ -n "$page_modes" ]; then options=(--modes "$page_modes"); out=$root/build/linux-conversation-${page_modes//,/-}; fi
if [ "$mode" = input-methods ]; then script=input_method_test.py; out=$root/build/linux-conversation-input-methods; fi
if [ "$mode" = decoys ]; then out=$root/build/linux-decoys; script=decoy_cases.py; fi
if [ "$mode" = gestures ]; then out=$root/build/linux-gestures; script=gesture_cases.py; fi
if [ "$mode" = loop ]; then out=$root/build/linux-loop; script=loop_cases.py; fi
if [ "$mode" = stalls ]; then options=(--stalls); out=$root/build/linux-conversation-stalls; fi
if [ "$mode" = gtk-stalls ]; then out=$root/build/linux-gtk-stalls; script=gtk_stall_test.py; fi
if [ "$mode" = desktops ]; then out=$root/build/linux-desktops; script=desktop_cases.py; fi
if [ "$mode" = two-instances ]; then out=$root/build/linux-two-instances; script=two_instances_test.py; fi
log=$out.log
timeout -k 30 900 python3 "$root/tools/linux-chat/$script" "${options[@]}" --binary "$binary" \
  --out-dir "$out" | tee "$log"
"$root/tools/harness-verdict.sh" "$log"
