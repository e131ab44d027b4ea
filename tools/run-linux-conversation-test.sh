#!/usr/bin/env bash
# The Linux edition's end-to-end conversation test: build/linux/tessuvo answers
# the chat page in Chromium on a private Xvfb display. Then the figures
# benchmark (typing beside xdotool, clipboard read, own overhead, idle CPU),
# which prints figures and fails only when typed text or a reply comes out
# wrong or it cannot run. Assumes the linux preset is built.
#   tools/run-linux-conversation-test.sh [--xwayland] [BINARY]
# BINARY: build/linux/tessuvo by default. --xwayland plays the conversation
# with the page under Xwayland in Weston, nested in Xvfb, and runs no figures.
# SKIP_FIGURES=1 runs the conversation alone; FIGURES_XWAYLAND=1 adds the
# typing figures under Xwayland to the benchmark. Logs, transcripts and
# screenshots go to build/linux-conversation/ (build/linux-conversation-xwayland/)
# and build/linux-figures/.
# Ends with "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=()
if [ "${1:-}" = "--xwayland" ]; then mode=(--xwayland); shift; fi
binary=${1:-$root/build/linux/tessuvo}
export PYTHONDONTWRITEBYTECODE=1
out=$root/build/linux-conversation${mode:+-xwayland}
mkdir -p "$out"
log=$out.log

# The harness ends its processes itself on SIGTERM; the time limits only
# guard against a hang.
timeout -k 30 900 python3 "$root/tools/linux-chat/linux_conversation_test.py" "${mode[@]}" --binary "$binary" \
  --out-dir "$out" | tee "$log"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
if [ -n "$summary" ]; then
  passed=${summary%% passed*}
  failed=${summary#*, }; failed=${failed%% failed*}
else
  echo "the conversation test ended without its summary"
  passed=0; failed=1
fi

if [ ${#mode[@]} -eq 0 ] && [ "${SKIP_FIGURES:-0}" != 1 ]; then
  printf '\n--- figures (printed, not judged) ---\n'
  figures=()
  [ "${FIGURES_XWAYLAND:-0}" = 1 ] && figures=(--xwayland)
  if timeout -k 30 900 python3 "$root/tools/linux-chat/figures_bench.py" "${figures[@]}" --binary "$binary" \
      --out-dir "$root/build/linux-figures"; then
    passed=$((passed + 1))
  else
    echo "FAIL the benchmark's typed text or replies were wrong, or it could not run"
    failed=$((failed + 1))
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
