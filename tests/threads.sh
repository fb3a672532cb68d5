#!/usr/bin/env bash
# Builds the test programs that run threads with ThreadSanitizer in build-tsan
# and runs their threaded tests: the audio output (device, audio thread,
# clock, saver start-up) and the platform's wave-out, threads and music lock.
# Any report ends the run with a failure (halt_on_error).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
cmake -S . -B "$build" -DSPARSE_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target audio_tests platform_tests -j"$(nproc)"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy
# ThreadSanitizer cannot map its shadow memory under a fully randomised
# address space on recent kernels; setarch -R turns the randomisation off.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
run() {
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${norandom[@]}" "$@"
}

run "$build/tests/audio/audio_tests"
run "$build/tests/platform_tests" --gtest_filter='WaveOut*:Threads.*:MusicLockTest.*'
