#!/usr/bin/env bash
# Builds and runs every test: the normal build, the AddressSanitizer and
# UndefinedBehaviorSanitizer build, the ThreadSanitizer build of the threaded
# tests, and the fuzz targets (corpus replay, then a minute of fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
jobs=$(nproc)
# One virtual X server for every test that wants a real one; -noreset keeps it
# (and the pointer) in place between clients.
run_ctest() {
  local dir=$1; shift
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 "$@"
}

echo "== normal build"
scripts/build.sh build -DSPARSE_WERROR=ON
run_ctest build

echo "== address and undefined-behaviour sanitizers"
scripts/build.sh build-asan -DSPARSE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
# Tests that compare a program's standard error exactly must not see the
# leak checker's list of suppressions used.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=print_suppressions=0 run_ctest build-asan

if [ -x tests/threads.sh ]; then
  echo "== thread sanitizer"
  tests/threads.sh
fi

if [ -x tests/fuzz/run.sh ]; then
  echo "== fuzzing"
  tests/fuzz/run.sh
fi

if [ -x tests/windows/run.sh ]; then
  scripts/install-deps.sh --windows
  tests/windows/run.sh
fi
