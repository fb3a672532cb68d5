#!/usr/bin/env bash
# Takes the picture of the configuration dialog that the README shows:
#
#   scripts/screenshot-dialog.sh [BUILD_FOLDER] [OUTPUT.png]
#
# (defaults: build and docs/dialog.png). The dialog runs on a virtual X
# display of its own, without a window manager (so without a title bar),
# and with empty settings, so the box shows its default.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/dialog.png}
if [ ! -x "$build/sparse-saver" ]; then
  scripts/install-deps.sh
  scripts/build.sh "$build"
fi
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
mkdir -p "$(dirname "$out")"
XDG_CONFIG_HOME=$settings xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  "$1/sparse-saver" /c & saver=$!
  id=""
  for _ in $(seq 75); do
    id=$(xdotool search --name "^Config dialog$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "the dialog did not appear" >&2; kill -TERM $saver; exit 1; }
  sleep 0.5
  import -window "$id" "$2"
  # The dialog takes a termination request as its close button.
  kill -TERM $saver
  wait $saver
' _ "$build" "$out"
echo "Saved $out"
