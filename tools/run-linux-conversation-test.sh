#!/usr/bin/env bash
# The Linux edition's end-to-end runs against the chat page in Chromium, each
# on a private Xvfb display. Assumes the linux preset is built.
#   tools/run-linux-conversation-test.sh [--xwayland | --figures | --decoys] [BINARY]
# With no option, the conversation test: BINARY (build/linux/tessuvo by
# default) answers the page as in the Windows edition's conversation test.
# --xwayland plays the same conversation with the page under Xwayland in
# Weston, nested in Xvfb. --figures runs the figures benchmark (typing beside
# xdotool on X11 and under Xwayland, pixel sample, clipboard read, own
# overhead, idle CPU), which prints figures and fails only when typed text or
# a reply comes out wrong or it cannot run; FIGURES_X11_ONLY=1 leaves out
# Xwayland. --decoys runs the decoy cases on X11: an xterm over the input
# point, one over the probe point, one that takes the focus, and the responder
# must send none of them anything. Logs, transcripts and screenshots go to
# build/linux-conversation/, build/linux-conversation-xwayland/,
# build/linux-figures/ or build/linux-decoys/.
# Ends with "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=conversation
case ${1:-} in
  --xwayland) mode=xwayland; shift ;;
  --figures) mode=figures; shift ;;
  --decoys) mode=decoys; shift ;;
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
      --out-dir "$root/build/linux-figures"; then
    echo "1 passed, 0 failed"
    exit 0
  fi
  echo "FAIL the benchmark's typed text or replies were wrong, or it could not run"
  echo "0 passed, 1 failed"
  exit 1
fi

options=(); out=$root/build/linux-conversation; script=linux_conversation_test.py
if [ "$mode" = xwayland ]; then options=(--xwayland); out=$root/build/linux-conversation-xwayland; fi
if [ "$mode" = decoys ]; then out=$root/build/linux-decoys; script=decoy_cases.py; fi
log=$out.log
timeout -k 30 900 python3 "$root/tools/linux-chat/$script" "${options[@]}" --binary "$binary" \
  --out-dir "$out" | tee "$log"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
if [ -z "$summary" ]; then
  echo "the conversation test ended without its summary"
  echo "0 passed, 1 failed"
  exit 1
fi
[[ $summary == *" 0 failed" ]]
