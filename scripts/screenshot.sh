#!/usr/bin/env bash
# Takes a screenshot of the main window as a new user sees it, under a
# virtual X server:
#   scripts/screenshot.sh [OUTPUT.png]                 build/bin/quelpa
#   scripts/screenshot.sh --wine QUELPA.EXE OUTPUT.png the Windows program under
#       wine (the prefix and QUELPA_DEVICE as the caller set them), after Info
set -euo pipefail
cd "$(dirname "$0")/.."

program=(build/bin/quelpa)
press_info=0
if [[ ${1:-} == --wine ]]; then
  program=(wine "$2")
  press_info=1
  shift 2
else
  [[ -x build/bin/quelpa ]] || { echo "screenshot: build first (./test.sh or cmake --build build)" >&2; exit 1; }
fi
out="${1:-docs/main-window.png}"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null || true; wait $app $xvfb 2>/dev/null || true' EXIT
sleep 1
# Unset: a real window on the virtual display.
env -u QT_QPA_PLATFORM DISPLAY="$display" "${program[@]}" >/dev/null 2>&1 &
app=$!
# Wine sets up its window system first: allow it longer.
for _ in $(seq 150); do
  win=$(DISPLAY="$display" xdotool search --onlyvisible --name "Quelpa 2.0" 2>/dev/null | head -1 || true)
  [[ -n "$win" ]] && break
  sleep 0.2
done
[[ -n "${win:-}" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 1
if ((press_info)); then
  # Info is the top button of the right-hand column, below the menu bar.
  width=$(DISPLAY="$display" xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
  DISPLAY="$display" xdotool mousemove --window "$win" $((width - 52)) 93 click 1
  sleep 3
fi
DISPLAY="$display" import -window "$win" "$out"
echo "screenshot: wrote $out"
