#!/usr/bin/env bash
# Screenshots of the windows under a virtual X server, to look at: every
# window at 1024x768 and 1366x768, with and without a window manager, the
# power results and the power curve with one and four comparisons, each
# window's menu "Archivo" open, and the windows under a dark and a
# high-contrast palette (no desktop settings: no fixed font configured).
# Needs xvfb, openbox and imagemagick (import).
#
#   tools/screenshots.sh [BUILD_DIR] [OUT_DIR]     (build, /tmp/simensayo-capturas)
set -uo pipefail

build=$(realpath "${1:-build}")
out=${2:-/tmp/simensayo-capturas}
preview="$build/simensayo_window_preview"
[ -x "$preview" ] || { echo "screenshots: no $preview (build the tests first)" >&2; exit 2; }
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshots: '$tool' is missing" >&2; exit 2; }
done
mkdir -p "$out"
display=${SCREENSHOT_DISPLAY:-77}

# shot NAME SIZE wm|nowm PREVIEW-ARGUMENTS...
shot() {
  local name=$1 size=$2 wm=$3
  shift 3
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  sleep 0.8
  local manager=
  if [ "$wm" = wm ]; then
    DISPLAY=":$display" openbox >/dev/null 2>&1 &
    manager=$!
    sleep 0.8
  fi
  DISPLAY=":$display" "$preview" "$@" >/dev/null 2>&1 &
  local app=$!
  sleep "${SCREENSHOT_WAIT:-3}"
  DISPLAY=":$display" import -window root "$out/$name.png"
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  [ -n "$manager" ] && { kill "$manager"; wait "$manager" 2>/dev/null; }
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
  echo "$out/$name.png"
}

for size in 1024x768 1366x768; do
  for wm in wm nowm; do
    for window in Form1 Form2 Form3 FormVisitas grafico; do
      shot "$window-$size-$wm" "$size" "$wm" --ventana "$window"
    done
    # The results and the curve with one comparison (2 groups) and four (5).
    for groups in 2 5; do
      shot "potencia$((groups - 1))-$size-$wm" "$size" "$wm" --ventana potencia --grupos "$groups"
      shot "curva$((groups - 1))-$size-$wm" "$size" "$wm" --ventana curva --grupos "$groups" --replicas 300
    done
  done
done
for window in Form1 Form2 Form3 FormVisitas; do
  shot "$window-1024x768-wm-archivo" 1024x768 wm --ventana "$window" --archivo
done
# A dark palette on a desktop with no fixed font configured (the summary's
# columns need one), and a high-contrast one.
for palette in oscura contraste; do
  for window in Form1 Form2 Form3 potencia curva; do
    shot "$window-1024x768-wm-$palette" 1024x768 wm --ventana "$window" --paleta "$palette" --grupos 5 --replicas 300
  done
done
