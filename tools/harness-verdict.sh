#!/usr/bin/env bash
# The verdict of a harness's run from its log: the last "N passed, N failed"
# line, which must say 0 failed. A run that printed none (it hung, or died
# before its end) counts as one failed check.
#   tools/harness-verdict.sh LOG
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1)
if [ -z "$summary" ]; then
  echo "the run ended without its summary"
  echo "0 passed, 1 failed"
  exit 1
fi
[[ $summary == *" 0 failed" ]]
