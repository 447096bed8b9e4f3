#!/usr/bin/env bash
# Takes a screenshot of the main window as a new user sees it, under a
# virtual X server: scripts/screenshot.sh [OUTPUT.png] [-- program arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/main-window.png}"

[[ -x build/bin/quelpa ]] || { echo "screenshot: build first (./test.sh or cmake --build build)" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" build/bin/quelpa &
app=$!
for _ in $(seq 50); do
  win=$(DISPLAY="$display" xdotool search --name "Quelpa 2.0" 2>/dev/null | head -1 || true)
  [[ -n "$win" ]] && break
  sleep 0.2
done
[[ -n "${win:-}" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 1
DISPLAY="$display" import -window "$win" "$out"
echo "screenshot: wrote $out"
