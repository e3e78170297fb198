#!/usr/bin/env bash
# Installs what is missing, builds KelmView and runs every test: the normal
# build with the screens (and the benchmarks, built but not run), then the
# display-free libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and their tests that start threads under
# ThreadSanitizer (clang's: GCC 12's does not see std::timed_mutex's timed
# lock); last the format of every source.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"

"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
"$root/scripts/build.sh" "$root/build-tsan" -DKV_TSAN=ON -DKV_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

status=0
echo "== sanitizer build (core libraries and the viewer's display-free half)"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)" || status=1
echo "== thread sanitizer build (the core's and the viewer's display-free tests that start threads)"
ctest --test-dir "$root/build-tsan" --output-on-failure -j"$(nproc)" || status=1
echo "== full build"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" || status=1
echo "== house style"
"$root/scripts/check-format.sh" || status=1
exit $status
