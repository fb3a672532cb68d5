#!/usr/bin/env bash
# Builds the saver and runs it full screen. Without a display it captures one
# full loop of the intro, with its music, to a video file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

if [ -n "${DISPLAY:-}" ]; then
  exec build/sparse-saver /s
fi

video=${VIDEO:-build/intro.mp4}
# Drawn off screen on the intro's own clock (60 frames per second, 640 x 480);
# the music is the video's sound track.
build/sparse-render --video "$video"
echo "No display here: captured one full loop of the intro (about 100 s, with its music) to $video"
