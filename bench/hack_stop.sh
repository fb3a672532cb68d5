#!/usr/bin/env bash
# Times how long the XScreenSaver hack takes to end after SIGTERM, as the
# daemon sends it when the user comes back and at every cycle: the built
# saver runs with --root and its music on (SDL's dummy audio driver) for a
# few seconds, then the time from the signal to its exit is measured.
# Prints every run, then the median and the longest. A Release build gives
# the figure that matters.
#
# Usage: bench/hack_stop.sh [build folder]   (default build-release)
#   RUNS (default 10), WARM_UP seconds before the signal (default 3).
# Needs an X display: runs under xvfb-run when DISPLAY is not set.
# Not part of the test suite: timings depend on the machine and its load.
set -euo pipefail

build=${1:-build-release}
runs=${RUNS:-10}
warm_up=${WARM_UP:-3}
saver=$(realpath "$build/sparse-saver" 2>/dev/null || true)
if [ ! -x "$saver" ]; then
  echo "missing $build/sparse-saver: build the target sparse-saver in $build" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/config"

times=()
for run in $(seq "$runs"); do
  XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config SDL_AUDIODRIVER=dummy \
    "$saver" --root --sound &
  pid=$!
  sleep "$warm_up"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "run $run: the saver ended before the signal" >&2
    exit 1
  fi
  start=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" || true
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: ${ms} ms"
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
longest=$(echo "$sorted" | tail -n 1)
echo "end after SIGTERM: median ${median} ms, longest ${longest} ms ($runs runs)"
