#!/usr/bin/env bash
# Building a 63-game image (63 files of 128 KiB, 8 MiB out) against `cat` of
# the same files into one file, as whole processes, side by side.
#   bench/multirom/run.sh BUILD_DIR [RUNS]
# Needs a build with -DQUELPA_BUILD_BENCH=ON. Goal: builder <= 1.5 x cat.
set -euo pipefail
build="${1:?build directory (configured with -DQUELPA_BUILD_BENCH=ON)}"
runs="${2:-20}"
source "$(dirname "$0")/../lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/games"
# Random 128 KiB games with a plain reset vector ($E000), so none is converted.
for i in $(seq -w 1 63); do
  { head -c 8190 /dev/urandom; printf '\x00\xe0'; head -c $((131072 - 8192)) /dev/urandom; } \
    > "$work/games/game$i.pce"
done
compare "63-game image vs cat" \
  "$build/bin/bench_multirom $work/games $work/image.pce" \
  "cat $work/games/*.pce > $work/cat.pce" "$runs" 1.5
