# Waiting for a program to come up (Xvfb, a window manager, a compositor, a
# bus, a window), for the test scripts that start one. Sourced, never run.
#
# Every wait polls for the thing itself and ends as soon as it holds; the
# bound is long, since on a busy machine with two cores a program may take a
# minute or more to come up. CTest's TIMEOUT of each test lies above it.

# Seconds; the Python checks read the same variable.
export QUILLMERE_COME_UP_SECONDS=${QUILLMERE_COME_UP_SECONDS:-180}

# wait_for [SECONDS] -- COMMAND...: runs COMMAND every tenth of a second
# until it succeeds (status 0) or SECONDS (by default the bound above) have
# passed (status 1).
wait_for() {
  local seconds=$QUILLMERE_COME_UP_SECONDS
  if [[ $1 != -- ]]; then
    seconds=$1
    shift
  fi
  shift
  local deadline=$((SECONDS + ${seconds%.*} + 1))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# wait_for_program PID COMMAND...: as wait_for, but gives up at once when
# the process PID, which is to bring COMMAND about, has ended.
wait_for_program() {
  local pid=$1
  shift
  wait_for -- _holds_or_ended "$pid" "$@" && "$@"
}
_holds_or_ended() {
  local pid=$1
  shift
  "$@" || ! kill -0 "$pid" 2>/dev/null
}
