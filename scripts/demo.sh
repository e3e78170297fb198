#!/usr/bin/env bash
# Installs what is missing, builds KelmView and starts it. When the build has
# the simulated unit, one is started on 127.0.0.2 for the program to connect
# to, and stopped again when KelmView ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/install-deps.sh"
# Only the program and the simulated unit: the tests are scripts/test.sh's.
"$root/scripts/build.sh" "$build" -- kelmview unitsim

unitsim="$build/tools/unitsim/unitsim"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -x "$unitsim" ]; then
  log="$(mktemp)"
  "$unitsim" --listen 127.0.0.2:0 >"$log" 2>&1 &
  sim_pid=$!
  port=""
  for _ in $(seq 1 50); do
    port="$(sed -n 's/^LISTENING \([0-9]*\).*/\1/p' "$log" | head -n 1)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -n "$port" ]; then
    echo "Simulated unit listening on 127.0.0.2:$port"
  else
    echo "The simulated unit did not start; see $log" >&2
  fi
else
  echo "No simulated unit in this build; starting KelmView alone."
fi

"$build/src/app/kelmview" "$@"
