#!/usr/bin/env bash
# Builds the saver and runs it full screen. Without a display it runs on a
# virtual X display for a few seconds and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

if [ -n "${DISPLAY:-}" ]; then
  exec build/sparse-saver /s
fi

shot=${SCREENSHOT:-build/screenshot.png}
# Without a display there is rarely a sound card: what the saver plays goes to
# a file instead (44100 Hz, 16-bit stereo raw PCM).
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk}
export SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-build/saver-audio.raw}
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  build/sparse-saver /s & saver=$!
  sleep 4
  import -window root "$1"
  kill -TERM $saver
  wait $saver
' _ "$shot"
echo "No display here: ran the saver on a virtual display; screenshot saved to $shot"
if [ "$SDL_AUDIODRIVER" = disk ]; then
  echo "The music it played is in $SDL_DISKAUDIOFILE (44100 Hz 16-bit stereo raw PCM)"
fi
