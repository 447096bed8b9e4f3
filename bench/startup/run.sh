#!/usr/bin/env bash
# Time from process start to the main window shown, and peak memory, against
# a bare Qt window built with the same flags; offscreen.
#   bench/startup/run.sh BUILD_DIR [RUNS]
set -euo pipefail
build="${1:?build directory (configured with -DQUELPA_BUILD_BENCH=ON)}"
runs="${2:-20}"
export QT_QPA_PLATFORM=offscreen
source "$(dirname "$0")/../lib.sh"
compare "GUI start to window shown" \
  "$build/bin/bench_start_quelpa" "$build/bin/bench_start_bare" "$runs" 1.3
