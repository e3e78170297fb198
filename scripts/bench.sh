#!/usr/bin/env bash
# Builds the benchmarks at -O2, as the program a user runs is built, and runs
# them; each prints its figures next to the anchor it measured in the same run.
# Usage: scripts/bench.sh [bench names...]   (default: all; e.g. GetFileBench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-bench"
all=(FrameReceiveBench GetFileBench SiteListBench SiteLoadBench CodecBench AVIExportBench UnattendedExportBench)
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")
targets=(unitsim)
for n in "${names[@]}"; do targets+=("bench_$n"); done
"$root/scripts/build.sh" "$dir" -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=ON -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -- "${targets[@]}"
for n in "${names[@]}"; do
  echo "== $n"
  "$dir/bench/bench_$n"
done
