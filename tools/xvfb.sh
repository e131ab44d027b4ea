# Sourced by the scripts that need a private X display of their own.
#   start_xvfb FIRST LAST LOG [XVFB ARGS...]
# Starts Xvfb on the first display number of FIRST..LAST that it can take and
# sets xvfb_pid and xvfb_display. Xvfb takes a number atomically (its lock
# file, then its sockets) and names it on -displayfd only once it holds it and
# takes clients; a number that another server holds or takes first makes it
# fail, and the next is tried. So two runs that start at once never share a
# display, and "its socket is there" (perhaps another server's) is never
# taken for "ours is up".
xvfb_pid=""; xvfb_display=""
start_xvfb() {
  local first=$1 last=$2 log=$3 n ready deadline
  shift 3
  ready=$(mktemp)
  xvfb_pid=""; xvfb_display=""
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    : >"$ready"
    Xvfb ":$n" -displayfd 3 -nolisten tcp "$@" 3>"$ready" >"$log" 2>&1 </dev/null &
    xvfb_pid=$!
    deadline=$((SECONDS + 20))
    while [ ! -s "$ready" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    if [ "$(cat "$ready")" = "$n" ]; then
      xvfb_display=$n
      rm -f "$ready"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  rm -f "$ready"
  return 1
}
