#!/usr/bin/env bash
# Builds the benchmarks at -O2, as the program a user runs is built, and runs
# them without a display; each prints its figures next to the anchor it
# measured in the same run, after the machine's load at its start.
# Usage: scripts/bench.sh [bench names...]   (default: all; e.g. GetFileBench)
# KV_BENCH_CPUS pins each benchmark (and the simulated units it starts) to
# those processors through taskset, a list of single processors, e.g.
# KV_BENCH_CPUS=2,3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-bench"
# Every bench/*Bench.cpp; the codec's comparison with libjpeg-turbo only
# where that library is installed (bench/CMakeLists.txt builds it there).
all=()
for source in "$root"/bench/*Bench.cpp; do
  name="$(basename "$source" .cpp)"
  if [ "$name" = CodecJpegBench ] && ! pkg-config --exists libturbojpeg 2>/dev/null; then continue; fi
  all+=("$name")
done
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")
targets=(unitsim)
for n in "${names[@]}"; do targets+=("bench_$n"); done
"$root/scripts/build.sh" "$dir" -DKV_BUILD_GUI=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -- "${targets[@]}"
# The benchmarks that draw or export pictures make a Qt application.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
pin=()
[ -n "${KV_BENCH_CPUS:-}" ] && pin=(taskset -c "$KV_BENCH_CPUS")
# On a shared or virtual machine one processor can be slower than another
# for minutes at a time, which moves a ratio whose legs run on different
# threads: each benchmark's line says how long the same loop takes on each
# processor it is pinned to.
speeds() {
  local cpus="" c
  IFS=, read -ra list <<<"$KV_BENCH_CPUS"
  for c in "${list[@]}"; do
    cpus+="$(taskset -c "$c" python3 -c 'import time
t = time.process_time()
x = 0
for i in range(2000000): x += i
print(f"{time.process_time() - t:.2f}")') s on $c, "
  done
  echo "; a fixed loop takes ${cpus%, }"
}
for n in "${names[@]}"; do
  echo "== $n (load average $(cut -d' ' -f1-3 /proc/loadavg)${KV_BENCH_CPUS:+, on processors $KV_BENCH_CPUS$(speeds)})"
  ${pin[@]+"${pin[@]}"} "$dir/bench/bench_$n"
done
