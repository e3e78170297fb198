#!/usr/bin/env bash
# Installs what is missing, builds KelmView and starts it on a demo data
# folder of its own (build-demo/demo: its own user list, site list and
# settings, never the user's). A simulated unit with twelve live cameras and
# a week of history is started on 127.0.0.2 and the demo folder's site list
# gets a site for it, "Demo" / "Simulated Site", with the unit's log-on; the
# unit is stopped again when KelmView ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-demo"
"$root/scripts/install-deps.sh"
# Only the program and the demo's tools, at -O2 as a user's build is (the
# tests' build, scripts/test.sh's, is at -O1).
"$root/scripts/build.sh" "$build" -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -- kelmview unitsim demosite

export KELMVIEW_HOME="$build/demo"
mkdir -p "$KELMVIEW_HOME"

unitsim="$build/tools/unitsim/unitsim"
sim_pid=""
log="$(mktemp)"
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -f "$log"
}
trap cleanup EXIT
# A signal ends the script through its exit, so the unit is stopped too.
trap 'exit 130' INT TERM

"$unitsim" --listen 127.0.0.2:0 >"$log" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 1 50); do
  port="$(sed -n 's/^LISTENING \([0-9]*\).*/\1/p' "$log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The simulated unit did not start:" >&2
  cat "$log" >&2
  exit 1
fi
"$build/tools/demosite/demosite" "Demo" "Simulated Site" 127.0.0.2 "$port" username quibbler
echo "Simulated unit listening on 127.0.0.2:$port; demo data in $KELMVIEW_HOME"

"$build/src/app/kelmview" "$@"
