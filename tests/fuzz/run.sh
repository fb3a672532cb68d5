#!/usr/bin/env bash
# Builds the XM fuzz target with clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, replays every input of
# tests/fuzz/corpus, then fuzzes for FUZZ_SECONDS (default 60).
#
# Any crash, sanitizer report, leak, hang (-timeout) or memory blow-up
# (-rss_limit_mb) is a finding: the script copies the input into
# tests/fuzz/corpus under libFuzzer's name for it (crash-<sha1>,
# timeout-<sha1>, leak-<sha1>, oom-<sha1>, slow-unit-<sha1>) and exits non-zero.
# Commit that file with the fix: the corpus replay keeps it as a regression.
# Inputs that only add coverage go to build-fuzz/corpus-new, not the corpus.
#
# To regenerate the seed modules: build-fuzz/tests/fuzz/make_seeds tests/fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-fuzz
corpus=tests/fuzz/corpus
seconds=${FUZZ_SECONDS:-60}
findings=$build/findings
scratch=$build/corpus-new
limits=(-timeout=10 -rss_limit_mb=2048 -max_len=65536)

if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 is missing (Debian packages clang-14 and libclang-rt-14-dev)" >&2
  exit 1
fi
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DSPARSE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_xm -j"$(nproc)"
target=$build/tests/fuzz/fuzz_xm

rm -rf "$findings"
mkdir -p "$findings" "$scratch"

keep_findings() {
  local found=0
  for input in "$findings"/*; do
    [ -e "$input" ] || continue
    cp "$input" "$corpus/$(basename "$input")"
    echo "fuzz finding kept as $corpus/$(basename "$input")" >&2
    found=1
  done
  return $found
}

echo "replaying $(ls "$corpus" | wc -l) corpus inputs"
status=0
"$target" "${limits[@]}" -artifact_prefix="$findings/" -runs=0 "$corpus" || status=$?
if [ $status -ne 0 ]; then
  keep_findings || true
  echo "a corpus input fails" >&2
  exit 1
fi

echo "fuzzing for $seconds s"
"$target" "${limits[@]}" -artifact_prefix="$findings/" -max_total_time="$seconds" \
  -print_final_stats=1 "$scratch" "$corpus" || status=$?
if ! keep_findings || [ $status -ne 0 ]; then
  echo "fuzzing found a fault" >&2
  exit 1
fi
