#!/usr/bin/env bash
# Builds the benchmarks at -O2, as the program a user runs is built, and runs
# them without a display; each prints its figures next to the anchor it
# measured in the same run, after the machine's load at its start.
# Usage: scripts/bench.sh [bench names...]   (default: all; e.g. GetFileBench)
# KV_BENCH_CPUS pins each benchmark (and the simulated units it starts) to
# those processors through taskset, a list of single processors, e.g.
# KV_BENCH_CPUS=2,3. Without it each benchmark is pinned to two processors
# whose fixed loop takes the same time (within 15 %) at its start;
# KV_BENCH_CPUS=none runs unpinned.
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
# The program itself is built only for ProgramLiveBench, which measures it.
"$root/scripts/build.sh" "$dir" -DKV_BUILD_GUI=ON -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -- "${targets[@]}"
# The benchmarks that draw or export pictures make a Qt application.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# The processor and its caches, as lscpu gives them; where lscpu lists no
# cache (some virtual machines), the kernel's cache folders, then
# /proc/cpuinfo's "cache size". A figure that depends on what stays in a
# cache holds only where the caches are the same.
machine() {
  local model caches
  model="$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)"
  [ -n "$model" ] || model="$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -1)"
  caches="$(lscpu 2>/dev/null | sed -n -E 's/^(L1d|L1i|L2|L3)( cache)?: *(.*)$/\1 \3/p' | paste -sd, - |
    sed 's/,/, /g')"
  if [ -z "$caches" ]; then
    local index level type size
    for index in /sys/devices/system/cpu/cpu0/cache/index*; do
      [ -r "$index/size" ] || continue
      level="$(cat "$index/level")" type="$(cat "$index/type")" size="$(cat "$index/size")"
      case "$type" in Data) type=d ;; Instruction) type=i ;; *) type="" ;; esac
      caches+="${caches:+, }L$level$type $size a processor"
    done
    [ -n "$caches" ] && caches+=" (sysfs; lscpu lists none)"
  fi
  if [ -z "$caches" ]; then
    caches="$(sed -n 's/^cache size[[:space:]]*: *//p' /proc/cpuinfo | head -1)"
    [ -n "$caches" ] && caches+=" a processor (the cache size of /proc/cpuinfo; lscpu lists none)"
  fi
  echo "${model:-unknown processor}, $(nproc) processors; caches: ${caches:-none listed}"
}

# The processor seconds of one fixed loop on each processor given (every
# one this run may use when none is), a "processor seconds" line each: the
# median of three rounds over the processors in turn, so that a moment's
# load on one of them does not decide.
loop_times() {
  python3 - "$@" <<'EOF'
import os, sys, time
cpus = [int(c) for c in sys.argv[1:]] or sorted(os.sched_getaffinity(0))
times = {c: [] for c in cpus}
for _ in range(3):
    for c in cpus:
        os.sched_setaffinity(0, {c})
        t = time.process_time()
        x = 0
        for i in range(2000000): x += i
        times[c].append(time.process_time() - t)
for c in cpus:
    print(c, f"{sorted(times[c])[1]:.2f}")
EOF
}

# Whether the times (seconds on stdin, a line each) agree: the slowest at
# most 15 % above the fastest. Prints how far apart they are, in percent.
spread() {
  awk 'NR == 1 || $1 < low { low = $1 } NR == 1 || $1 > high { high = $1 }
       END { d = low > 0 ? (high - low) / low * 100 : 0; printf "%.0f\n", d; exit !(d <= 15) }'
}

# Two processors whose loops agree, the fastest such pair, from one timing
# of each; nothing when no two agree or fewer than two may be used.
pick_pair() {
  loop_times | sort -k2,2n | awk 'NR > 1 && $2 <= prev * 1.15 && prev > 0 { print pc "," $1; exit }
                                   { pc = $1; prev = $2 }'
}

echo "machine: $(machine)"
cpus="${KV_BENCH_CPUS:-}"
[ "$cpus" = none ] && cpus=""
# Without a choice given, each benchmark gets its own pair: on a shared or
# virtual machine one processor can be slower than another for minutes at
# a time, which moves a ratio whose legs run on different threads.
choose=""
if [ -z "${KV_BENCH_CPUS:-}" ]; then
  choose=1
  echo "each benchmark pinned to two processors whose fixed loops agree within 15 % at its start" \
    "(KV_BENCH_CPUS=none runs unpinned)"
fi
# Each benchmark's line says how long the same loop takes on each processor
# it is pinned to, and a line of its own follows when they do not agree. A
# chosen pair is timed again before it is used; one that no longer agrees
# (a processor slowed in between) is chosen afresh, three times at most.
for n in "${names[@]}"; do
  times=""
  for _ in 1 2 3; do
    if [ -n "$choose" ]; then
      cpus="$(pick_pair)"
      if [ -z "$cpus" ]; then
        echo "no two processors run the fixed loop within 15 % of each other: unpinned, the ratios do not hold"
        break
      fi
    fi
    [ -n "$cpus" ] || break
    IFS=, read -ra list <<<"$cpus"
    times="$(loop_times "${list[@]}")"
    [ -z "$choose" ] && break
    cut -d' ' -f2 <<<"$times" | spread >/dev/null && break
  done
  pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  if [ -z "$cpus" ]; then
    echo "== $n (load average $load)"
  else
    echo "== $n (load average $load, on processors $cpus; a fixed loop takes" \
      "$(awk '{ printf "%s%s s on %s", (NR > 1 ? ", " : ""), $2, $1 }' <<<"$times"))"
    if ! apart="$(cut -d' ' -f2 <<<"$times" | spread)"; then
      echo "processors $cpus do not agree: the fixed loop takes $apart % longer on the slowest than on the" \
        "fastest (15 % at most): this benchmark's ratios do not hold"
    fi
  fi
  ${pin[@]+"${pin[@]}"} "$dir/bench/bench_$n"
done
echo "== end (load average $(cut -d' ' -f1-3 /proc/loadavg); $(machine))"
