#!/usr/bin/env bash
# Configures and builds KelmView.
# Usage: scripts/build.sh [build-dir] [cmake options...] [-- targets...]
# Without targets everything is built, the tests and benchmarks included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
[ $# -gt 0 ] && shift
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# -O1 without debug information keeps the build of the many test programs
# short; the benchmarks are built (not run) so that they keep compiling.
# Later options (the sanitizer build's, the demo's) override these.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DKV_WERROR=ON -DKV_BUILD_BENCH=ON ${options[@]+"${options[@]}"} >/dev/null
cmake --build "$dir" ${targets[@]+"${targets[@]}"}
