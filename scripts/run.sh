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
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  build/sparse-saver /s & saver=$!
  sleep 4
  import -window root "$1"
  kill -TERM $saver
  wait $saver
' _ "$shot"
echo "No display here: ran the saver on a virtual display; screenshot saved to $shot"
