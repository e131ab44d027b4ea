# The pool behind ./test (sourced by it): runs the steps of its table, at most
# JOBS at a time, each as soon as the builds it needs have passed. A step that
# needs a build that failed fails without running. Each job runs in a process
# group of its own, with its own folder in build/test-jobs/ (its log:
# output.log), its own XDG_RUNTIME_DIR and no inherited session bus; its log
# is printed whole, with its time, when it ends. At the end: the slowest five
# and "steps: N passed, N failed"; the status is non-zero when any failed.
# Expects step_names, step_needs and step_commands (one entry a step) and $root.

pool_slug() {
  local slug
  slug=$(printf '%s' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9]\{1,\}/-/g; s/^-//; s/-$//')
  printf '%s' "${slug:0:60}"
}

# The index of the step called $1, or nothing.
pool_index_of() {
  local i
  for i in "${!step_names[@]}"; do [ "${step_names[$i]}" = "$1" ] && { echo "$i"; return; }; done
}

# ok: may start; wait: a build is not done yet; else the name of the build that failed.
pool_needs_state() {
  local needs=$1 need index
  [ "$needs" = - ] && { echo ok; return; }
  IFS=, read -r -a need_list <<<"$needs"
  for need in "${need_list[@]}"; do
    index=$(pool_index_of "$need")
    case ${pool_state[$index]} in
      ok) ;;
      failed) echo "$need"; return ;;
      *) echo wait; return ;;
    esac
  done
  echo ok
}

pool_launch() {
  local i=$1 dir runtime
  dir=$pool_dir/$(printf '%02d' $((i + 1)))-$(pool_slug "${step_names[$i]}")
  mkdir -p "$dir"
  runtime=$(mktemp -d /tmp/tessuvo-job.XXXXXX) && chmod 700 "$runtime"
  pool_runtime[$i]=$runtime
  pool_log[$i]=$dir/output.log
  pool_started[$i]=$EPOCHSECONDS
  (
    cd "$root" || exit 1
    unset DBUS_SESSION_BUS_ADDRESS
    export TESSUVO_JOB_DIR=$dir XDG_RUNTIME_DIR=$runtime
    eval "${step_commands[$i]}"
  ) >"${pool_log[$i]}" 2>&1 </dev/null &
  pool_pid[$i]=$!
  pool_state[$i]=running
  pool_running=$((pool_running + 1))
  printf -- '--- started: %s (log: %s)\n' "${step_names[$i]}" "${pool_log[$i]#"$root"/}"
}

# Prints the step's log whole and its result.
pool_finish() {
  local i=$1 status=$2 why=${3:-}
  local seconds=$((EPOCHSECONDS - ${pool_started[$i]:-$EPOCHSECONDS}))
  pool_seconds[$i]=$seconds
  printf '\n=== %s ===\n' "${step_names[$i]}"
  if [ -n "$why" ]; then
    echo "$why"
  else
    cat "${pool_log[$i]}"
  fi
  if [ "$status" -eq 0 ]; then
    pool_state[$i]=ok; pool_passed=$((pool_passed + 1))
    printf '=== %s: ok (%d s) ===\n' "${step_names[$i]}" "$seconds"
  else
    pool_state[$i]=failed; pool_failed=$((pool_failed + 1)); pool_failed_steps+=("${step_names[$i]}")
    printf '=== %s: FAILED (%d s) ===\n' "${step_names[$i]}" "$seconds"
  fi
  [ -n "${pool_runtime[$i]:-}" ] && rm -rf "${pool_runtime[$i]}"
}

pool_stop_all() {
  local i
  for i in "${!pool_pid[@]}"; do
    [ "${pool_state[$i]}" = running ] && kill -TERM -- "-${pool_pid[$i]}" 2>/dev/null
  done
  for i in "${!pool_runtime[@]}"; do rm -rf "${pool_runtime[$i]}"; done
}

run_pool() {
  local jobs=$1 i state done_pid status started_at=$EPOCHSECONDS
  pool_dir=$root/build/test-jobs
  rm -rf "$pool_dir"; mkdir -p "$pool_dir"
  pool_state=(); pool_pid=(); pool_log=(); pool_started=(); pool_seconds=(); pool_runtime=()
  pool_running=0; pool_passed=0; pool_failed=0; pool_failed_steps=()
  for i in "${!step_names[@]}"; do
    pool_state[$i]=pending
    local need
    IFS=, read -r -a need_list <<<"${step_needs[$i]}"
    for need in "${need_list[@]}"; do
      [ "$need" = - ] || [ -n "$(pool_index_of "$need")" ] ||
        { echo "step '${step_names[$i]}' needs '$need', which is no step" >&2; return 2; }
    done
  done
  # Job control: each job in a process group of its own, to be ended whole.
  set -m
  trap 'pool_stop_all; exit 130' INT TERM
  echo "running ${#step_names[@]} steps, $jobs at a time; logs in build/test-jobs/"
  while :; do
    for i in "${!step_names[@]}"; do
      [ "${pool_state[$i]}" = pending ] || continue
      state=$(pool_needs_state "${step_needs[$i]}")
      case $state in
        wait) ;;
        ok) [ "$pool_running" -lt "$jobs" ] && pool_launch "$i" ;;
        *) pool_finish "$i" 1 "not run: the step \"$state\" failed" ;;
      esac
    done
    [ "$pool_running" -gt 0 ] || break
    wait -n -p done_pid; status=$?
    for i in "${!pool_pid[@]}"; do
      if [ "${pool_pid[$i]}" = "$done_pid" ] && [ "${pool_state[$i]}" = running ]; then
        pool_running=$((pool_running - 1))
        pool_finish "$i" "$status"
      fi
    done
  done
  trap - INT TERM

  echo
  echo "slowest steps:"
  for i in "${!pool_seconds[@]}"; do printf '%6d s  %s\n' "${pool_seconds[$i]}" "${step_names[$i]}"; done |
    sort -rn | head -n 5
  echo "all steps in $((EPOCHSECONDS - started_at)) s, $jobs at a time"
  if [ "$pool_failed" -gt 0 ]; then printf 'failed step: %s\n' "${pool_failed_steps[@]}"; fi
  echo "steps: $pool_passed passed, $pool_failed failed"
  [ "$pool_failed" -eq 0 ]
}
