#!/usr/bin/env bash
# Runs the Windows saver under Wine on the X display this is started on:
# wine_session.sh WINE WINDOWS_BUILD_DIR. One fresh Wine prefix for the run.
set -uo pipefail
wine=$1
build=$(cd "$2" && pwd)
saver=$build/SparseSaver.scr
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/sparse-wine.XXXXXX)
export WINEPREFIX
shots=$(mktemp -d /tmp/sparse-wine-shots.XXXXXX)
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)
cleanup() {
  "$wineserver" -k 2>/dev/null
  rm -rf "$WINEPREFIX" "$shots"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Wine's sound drivers find no card here: their complaints are not ours.
quiet() { grep -v '^ALSA lib' >&2 || true; }

# Waits up to $2 tenths of a second for process $1 to end; its exit code, or
# 124 (after killing it) when it did not.
wait_end() {
  local pid=$1 tenths=$2
  for ((i = 0; i < tenths; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 124
  fi
  wait "$pid"
}

# A window with this exact title, waited for up to 30 s.
find_window() {
  local window=""
  for ((i = 0; i < 300; i++)); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  echo "$window"
}

sound_setting() {
  "$wine" reg query 'HKCU\Software\Qe\Sparse Saver' /v Sound 2>/dev/null | tr -d '\r' |
    sed -n 's/.*REG_DWORD *0x\([0-9a-f]*\).*/\1/p'
}

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
if [ -n "${SPARSE_WINE_RESOLUTION:-}" ]; then
  "$wine" reg add 'HKCU\Software\Qe\Sparse Saver' /v Resolution /t REG_DWORD /d "$SPARSE_WINE_RESOLUTION" /f >/dev/null 2>&1
fi

# /s: full screen, a picture that moves, the end on a key. On a screen of
# another size than 640 x 480 the mode switch is refused: the saver covers
# the screen at its own mode, and no box waits for a click.
screen=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
"$wine" "$saver" /s 2> >(quiet) &
pid=$!
window=$(find_window SaverWindow)
if [ -z "$window" ]; then
  fail "/s opened no window"
else
  sleep 4
  geometry=$(xdotool getwindowgeometry "$window" | tr -d '\n')
  if [[ $geometry == *"Position: 0,0"*"Geometry: $screen"* ]]; then pass "/s covers the $screen screen"; else fail "/s window on $screen: $geometry"; fi
  box=$(xdotool search --onlyvisible --name '^CW Intro$' 2>/dev/null | head -1)
  if [ -z "$box" ]; then pass "/s put up no box"; else fail "/s put up a box"; fi
  import -window root "$shots/first.png"
  sleep 2
  import -window root "$shots/second.png"
  changed=$(compare -metric AE "$shots/first.png" "$shots/second.png" null: 2>&1 || true)
  if [ "${changed%% *}" -gt 1000 ] 2>/dev/null; then pass "/s picture changes ($changed pixels in 2 s)"; else fail "/s picture still ($changed)"; fi
  width=${screen%x*}
  height=${screen#*x}
  middle=$(convert "$shots/second.png" -crop "$((height * 4 / 3))x$height+$(((width - height * 4 / 3) / 2))+0" \
    -colorspace Gray -format '%[fx:int(mean*255)]' info:)
  if [ "$middle" -gt 60 ]; then pass "/s draws the intro (mean grey $middle)"; else fail "/s picture dark (mean grey $middle)"; fi
  if [ $((width * 3)) -gt $((height * 4)) ]; then
    bars=$(convert "$shots/second.png" -crop "$(((width - height * 4 / 3) / 2 - 1))x$height+0+0" \
      -format '%[fx:int(maxima*255)]' info:)
    if [ "$bars" -eq 0 ]; then pass "/s: black bars beside the 4:3 picture"; else fail "/s: bars not black ($bars)"; fi
  fi
fi
if kill -0 "$pid" 2>/dev/null; then
  xdotool key space
  wait_end "$pid" 150
  code=$?
  if [ "$code" -eq 0 ]; then pass "/s ended on a key with code 0"; else fail "/s after a key: code $code"; fi
else
  fail "/s ended before the key"
fi

if [ -n "${SPARSE_WINE_SAVER_ONLY:-}" ]; then
  [ "$failures" -eq 0 ]
  exit
fi

# /c: a click on the box, then OK, stores Sound = 0; Escape keeps it.
"$wine" "$saver" /c 2> >(quiet) &
pid=$!
dialog=$(find_window "Config dialog")
if [ -z "$dialog" ]; then
  fail "/c showed no dialog"
  wait_end "$pid" 1
else
  sleep 1
  # Wine draws the frame itself; these are the box's and OK's middles in
  # its window (dialog units 12,83 and 155,86 at Wine's dialog font).
  xdotool mousemove --window "$dialog" 24 148 click 1
  sleep 0.5
  xdotool mousemove --window "$dialog" 233 153 click 1
  wait_end "$pid" 100
  code=$?
  [ "$code" -eq 0 ] || fail "/c ended with code $code"
  sound=$(sound_setting)
  if [ "$sound" = "0" ]; then pass "/c: box and OK stored Sound = 0"; else fail "/c: Sound is '${sound}' after the box and OK"; fi
  "$wine" "$saver" /c 2> >(quiet) &
  pid=$!
  dialog=$(find_window "Config dialog")
  [ -n "$dialog" ] && sleep 1 && xdotool mousemove --window "$dialog" 24 148 click 1 && xdotool key Escape
  wait_end "$pid" 100
  sound=$(sound_setting)
  if [ "$sound" = "0" ]; then pass "/c: box and Escape kept Sound = 0"; else fail "/c: Sound is '${sound}' after Escape"; fi
fi

# /s without sound runs on the performance counter; a click ends it.
"$wine" "$saver" /s 2> >(quiet) &
pid=$!
window=$(find_window SaverWindow)
sleep 3
if [ -n "$window" ] && kill -0 "$pid" 2>/dev/null; then
  xdotool click 1
  wait_end "$pid" 150
  code=$?
  if [ "$code" -eq 0 ]; then pass "/s silent ended on a click with code 0"; else fail "/s silent after a click: code $code"; fi
else
  fail "/s silent did not run"
  wait_end "$pid" 1
fi

# /p: drawn inside a host window, ended with it.
if (cd "$build" && "$wine" preview_host.exe SparseSaver.scr 2> >(quiet)); then
  pass "/p drew inside its host and ended with it"
else
  fail "/p with a host window"
fi

# /a: Wine has no screen-saver password service; nothing may hang or crash.
"$wine" "$saver" /a 0 2> >(quiet) &
pid=$!
wait_end "$pid" 200
code=$?
if [ "$code" -eq 0 ]; then pass "/a ended with code 0"; else fail "/a: code $code"; fi

[ "$failures" -eq 0 ]
