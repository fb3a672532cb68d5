#!/usr/bin/env bash
# Times whole renders of the benchmark's two songs (bench/mixer_bench.cpp):
# the CPU time (user + system) of the whole sparse-render process, and of
# other players given on the command line's environment, each rendering the
# same length of audio. Each figure is the least of RUNS runs (default 3).
#
# Usage: bench/compare_render.sh [build folder] [seconds of audio]
#   defaults: build, 300
# Other players are command templates in COMPARE_PLAYER_1, COMPARE_PLAYER_2,
# ... (up to 9): {song} stands for the module, {seconds} for the length.
# They should render into memory or to /dev/null and loop the song, e.g.
#   COMPARE_PLAYER_1='player --loop --time {seconds} --null-output {song}'
# Not part of the test suite: timings depend on the machine and its load.
set -euo pipefail

build=${1:-build}
seconds=${2:-300}
runs=${RUNS:-3}
render=$build/sparse-render
songs_from=$build/bench/mixer_bench
for program in "$render" "$songs_from"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the targets sparse-render and mixer_bench in $build" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "needs /usr/bin/time (Debian package time)" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
SPARSE_BENCH_SONGS=$scratch "$songs_from"

# Least CPU seconds of $runs runs of the given command line.
cpu_seconds() {
  local best=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S" -o "$scratch/time" sh -c "$1" >/dev/null 2>&1 || {
      echo "failed: $1" >&2
      return 1
    }
    local used
    used=$(awk '{ printf "%.3f", $1 + $2 }' "$scratch/time")
    if [ -z "$best" ] || awk -v a="$used" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$used; fi
  done
  echo "$best"
}

echo "CPU seconds for $seconds s of audio (least of $runs runs)"
for song in bench-16-channels bench-32-channels; do
  file=$scratch/$song.xm
  ours=$(cpu_seconds "'$render' --module '$file' --music /dev/null --seconds $seconds")
  printf '%-18s sparse-render %8s\n' "$song" "$ours"
  for n in 1 2 3 4 5 6 7 8 9; do
    variable=COMPARE_PLAYER_$n
    template=${!variable:-}
    [ -n "$template" ] || continue
    command=${template//\{song\}/\'$file\'}
    command=${command//\{seconds\}/$seconds}
    theirs=$(cpu_seconds "$command")
    ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf("%.2f", (b > 0) ? a / b : 0) }')
    printf '%-18s %-13s %8s  (%sx the time of sparse-render)\n' "$song" "$variable" "$theirs" "$ratio"
  done
done
