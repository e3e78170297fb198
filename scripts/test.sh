#!/usr/bin/env bash
# Installs what is missing, builds KelmView and runs every test: the normal
# build with the screens (and the benchmarks, built but not run), then the
# display-free libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the whole program with the core's tests
# that start threads under ThreadSanitizer (clang's: GCC 12's does not see
# std::timed_mutex's timed lock), where the program also runs headless
# through reconnects; last the format of every source. Each phase tells its
# time. The unity build holds wherever its batches fall: the sanitizer
# build compiles each library (and each test folder) as one source, so that
# two names its sources keep to themselves meet, and the ThreadSanitizer
# build compiles every source alone, so that one lacking an include or
# calling what only its batch gave it fails (clang's precompiled headers
# keep that cheap; GCC's build alone takes several times as long). The
# fuzz targets' replays are tests of the normal and the sanitizer build;
# the ThreadSanitizer build (clang) links every fuzz target with libFuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"

# Runs a phase and tells how long it took; its status is the command's.
timed() {
  local name="$1" start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "== $name: $((SECONDS - start)) s"
  return $status
}

timed "full build" "$root/scripts/build.sh" "$root/build"
timed "sanitizer build" "$root/scripts/build.sh" "$root/build-asan" -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DKV_UNITY_BATCH=0 -DKV_TEST_BATCH=0
timed "thread sanitizer build" "$root/scripts/build.sh" "$root/build-tsan" -DKV_TSAN=ON -DKV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DKV_UNITY=OFF

# The full-disk tests mount small tmpfs folders: a user who is not root
# runs the tests in a user and mount namespace of their own, where they may.
in_namespace=()
if [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true 2>/dev/null; then
  in_namespace=(unshare --user --map-root-user --mount)
fi

status=0
echo "== sanitizer build's tests (core libraries and the viewer's display-free half)"
timed "sanitizer tests" ${in_namespace[@]+"${in_namespace[@]}"} ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)" || status=1
echo "== thread sanitizer build's tests (the threads of the core and the viewer's display-free half, the program)"
timed "thread sanitizer tests" ${in_namespace[@]+"${in_namespace[@]}"} ctest --test-dir "$root/build-tsan" --output-on-failure -j"$(nproc)" || status=1
echo "== full build's tests"
timed "full tests" ${in_namespace[@]+"${in_namespace[@]}"} ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" || status=1
echo "== house style"
timed "format check" "$root/scripts/check-format.sh" || status=1
echo "== whole test command: $SECONDS s"
exit $status
