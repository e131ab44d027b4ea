#!/usr/bin/env bash
# The end-to-end conversation test: tessuvo.exe answers the demo chat window
# under Wine on a private Xvfb display. Then the latency benchmark, which
# prints figures and fails only when a reply comes out wrong or it cannot run.
# Assumes the windows preset is built (cmake --build --preset windows).
#   tools/run-conversation-test.sh [BUILD_DIR]
# BUILD_DIR: build/windows by default, or $WINDOWS_BUILD_DIR. Set
# SKIP_LATENCY_BENCHMARK=1 to run the test alone. Logs, transcripts and
# screenshots go to build/conversation/ and build/conversation-bench/.
# Ends with "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${WINDOWS_BUILD_DIR:-$root/build/windows}}
export PYTHONDONTWRITEBYTECODE=1
mkdir -p "$root/build"
log=$root/build/conversation-test.log

# The harness ends its processes itself on SIGTERM; the time limits only
# guard against a hang.
timeout -k 30 900 python3 "$root/tools/conversation/conversation_test.py" --build-dir "$build" \
  --out-dir "$root/build/conversation" | tee "$log"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
if [ -n "$summary" ]; then
  passed=${summary%% passed*}
  failed=${summary#*, }; failed=${failed%% failed*}
else
  echo "the conversation test ended without its summary"
  passed=0; failed=1
fi

if [ "${SKIP_LATENCY_BENCHMARK:-0}" != 1 ]; then
  printf '\n--- latency benchmark (figures only) ---\n'
  if timeout -k 30 900 python3 "$root/tools/conversation/latency_bench.py" --build-dir "$build" \
      --out-dir "$root/build/conversation-bench"; then
    passed=$((passed + 1))
  else
    echo "FAIL the benchmark's replies were wrong or it could not run"
    failed=$((failed + 1))
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
