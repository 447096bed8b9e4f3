#!/usr/bin/env bash
# Installs what is missing, builds from scratch in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh test

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON

rm -rf build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELPA_WERROR="$werror"
cmake --build build -j"$(nproc)"

# GUI tests need no display.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
