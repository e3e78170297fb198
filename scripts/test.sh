#!/usr/bin/env bash
# Installs what is missing, builds KelmView and runs every test: the normal
# build with the screens (and the benchmarks, built but not run), then the
# display-free libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer; last the format of every source.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"

status=0
echo "== sanitizer build (core libraries and the viewer's display-free half)"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)" || status=1
echo "== full build"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" || status=1
echo "== house style"
"$root/scripts/check-format.sh" || status=1
exit $status
