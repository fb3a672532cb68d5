#!/usr/bin/env bash
# Writes the README's pictures of the intro, one per scene, into docs/scenes/
# (scene-00.png … scene-12.png): each a frame captured at 640 x 480 on the
# intro's own clock, shrunk to 320 x 240; and the frame of scene 9 drawn at
# 1920 x 1440, four samples per pixel (docs/scene-09-1920x1440.png). Run it
# again when a change to the pictures is intended:
#   scripts/capture-pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sparse-render -j"$(nproc)" >/dev/null
out=docs/scenes
fps=60
# At 60 fps a beat is counted every 29 frames (the first frame more than
# 0.47 s after the last) and a scene lasts 16 beats, so scene k starts at
# frame 464 k. Each picture is taken this many frames into its scene: where
# the domes of scene 2 light up, a beat of scene 3 has just struck, three fact
# lines of scenes 4 and 9 show at once, and the sphere chains are bright.
offsets=(240 240 252 61 150 260 144 240 240 150 240 240 240)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for scene in $(seq 0 12); do
  frame=$((464 * scene + offsets[scene]))
  from=$(awk -v f="$frame" -v r="$fps" 'BEGIN { printf "%.6f", f / r }')
  to=$(awk -v f="$frame" -v r="$fps" 'BEGIN { printf "%.6f", (f + 1) / r }')
  "$build/sparse-render" --frames "$work/$scene" --fps "$fps" --from "$from" --to "$to"
  convert "$work/$scene/frame-000000.png" -resize 320x240 -strip \
    "$out/scene-$(printf %02d "$scene").png"
done
# The same moment of scene 9, finer.
large=docs/scene-09-1920x1440.png
frame=$((464 * 9 + offsets[9]))
from=$(awk -v f="$frame" -v r="$fps" 'BEGIN { printf "%.6f", f / r }')
to=$(awk -v f="$frame" -v r="$fps" 'BEGIN { printf "%.6f", (f + 1) / r }')
"$build/sparse-render" --frames "$work/large" --fps "$fps" --from "$from" --to "$to" --size 1920x1440 --samples 4
convert "$work/large/frame-000000.png" -strip "$large"
echo "Wrote $out/scene-00.png … scene-12.png and $large"
