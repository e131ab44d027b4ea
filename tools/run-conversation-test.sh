#!/usr/bin/env bash
# The end-to-end conversation tests: tessuvo.exe answers the demo chat window
# under Wine on a private Xvfb display. First the whole conversation, with
# the clipboard held by another program and a decoy window in the way of a
# reply (over the input point, over the probe point, taking the foreground);
# then a conversation under each of the window's harder modes (slow copy,
# hover, plain view), against the RichEdit chat window (with and without
# the paragraph mark on a copy), and the gesture cases against the RichEdit
# chat window (injected input dropped, Ctrl+Enter sends), and two instances
# answering two chat windows on one desktop. Then the latency
# benchmark, with and without the slow copy, which prints figures and fails
# only when a reply comes out wrong or it cannot run. Builds what it needs in build/windows (not in a BUILD_DIR given).
#   tools/run-conversation-test.sh [--parts LIST] [BUILD_DIR]
# LIST: a comma list of the parts to run, of conversation, modes, gestures,
# richedit, two, loop and bench (all but loop by default); each part has a
# Wine prefix of its own (build/wineprefix-conversation-PART), so that parts
# run side by side never meet.
# BUILD_DIR: build/windows by default, or $WINDOWS_BUILD_DIR. Set
# SKIP_LATENCY_BENCHMARK=1 to leave out the benchmark (and the two-instance
# test's figures of one instance at a time), SKIP_CLIENT_MODES=1 to
# leave out the modes, SKIP_RICHEDIT=1 to leave out the RichEdit window. Logs,
# transcripts and screenshots go to build/conversation/, build/conversation-modes/,
# build/conversation-richedit/, build/conversation-gestures/, build/conversation-two/ and build/conversation-bench-prompt/
# and -slow/.
# Ends with "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parts=conversation,modes,gestures,richedit,two,bench
if [ "${1:-}" = --parts ]; then parts=${2:?--parts needs a list}; shift 2; fi
build=${1:-${WINDOWS_BUILD_DIR:-$root/build/windows}}
wanted() { [[ ",$parts," == *",$1,"* ]]; }
# The prefix of the part now running.
prefix_for() { export TESSUVO_WINE_PREFIX="$root/build/wineprefix-conversation-$1"; }
if [ "$build" = "$root/build/windows" ]; then
  "$root/tools/build-preset.sh" windows tessuvo-demo-programs || exit 1
fi
export PYTHONDONTWRITEBYTECODE=1
mkdir -p "$root/build"
passed=0; failed=0

# Runs one harness (the time limit only guards against a hang: it ends its
# processes itself on SIGTERM) and adds its "N passed, N failed".
harness() {
  local log=$1; shift
  timeout -k 30 900 python3 "$@" | tee "$log"
  local summary
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    passed=$((passed + ${summary%% passed*}))
    local rest=${summary#*, }
    failed=$((failed + ${rest%% failed*}))
  else
    echo "$(basename "$1") ended without its summary"
    failed=$((failed + 1))
  fi
}

if wanted conversation; then
  prefix_for conversation
  harness "$root/build/conversation-test.log" "$root/tools/conversation/conversation_test.py" --build-dir "$build" \
    --out-dir "$root/build/conversation"
fi
if wanted modes && [ "${SKIP_CLIENT_MODES:-0}" != 1 ]; then
  prefix_for modes
  printf '\n--- the conversation under the chat window'"'"'s harder modes ---\n'
  harness "$root/build/conversation-modes.log" "$root/tools/conversation/client_modes_test.py" \
    --build-dir "$build" --out-dir "$root/build/conversation-modes"
fi
if wanted gestures; then
  prefix_for gestures
  printf '\n--- gestures that do not take effect (RichEdit-family chat window) ---\n'
  harness "$root/build/conversation-gestures.log" "$root/tools/conversation/gesture_cases.py" \
    --build-dir "$build" --out-dir "$root/build/conversation-gestures"
fi
if wanted richedit && [ "${SKIP_RICHEDIT:-0}" != 1 ]; then
  prefix_for richedit
  printf '\n--- the conversation against the RichEdit chat window, with and without the paragraph mark ---\n'
  harness "$root/build/conversation-richedit.log" "$root/tools/conversation/richedit_test.py" \
    --build-dir "$build" --out-dir "$root/build/conversation-richedit"
fi
if wanted two; then
  prefix_for two
  printf '\n--- two instances on one desktop, commands to both chats within 100 ms ---\n'
  two_options=(); [ "${SKIP_LATENCY_BENCHMARK:-0}" != 1 ] && two_options=(--figures)
  harness "$root/build/conversation-two.log" "$root/tools/conversation/two_instances_test.py" \
    --build-dir "$build" --out-dir "$root/build/conversation-two" "${two_options[@]}"
fi
if wanted loop; then
  prefix_for loop
  printf '\n--- every gesture'"'"'s effect seen: a sign-in streak, lost keys, Enter that does not send ---\n'
  harness "$root/build/conversation-loop.log" "$root/tools/conversation/loop_cases.py" --build-dir "$build"
fi
if wanted bench && [ "${SKIP_LATENCY_BENCHMARK:-0}" != 1 ]; then
  prefix_for bench
  for copy in prompt slow; do
    printf '\n--- latency benchmark, %s copy (figures only) ---\n' "$copy"
    options=(); [ "$copy" = slow ] && options=(--slow-copy --rounds 15)
    if timeout -k 30 900 python3 "$root/tools/conversation/latency_bench.py" --build-dir "$build" \
        --out-dir "$root/build/conversation-bench-$copy" "${options[@]}"; then
      passed=$((passed + 1))
    else
      echo "FAIL the benchmark's replies were wrong or it could not run"
      failed=$((failed + 1))
    fi
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
