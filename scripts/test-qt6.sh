#!/usr/bin/env bash
# The GUI with Qt 6: a second, short build in build-qt6/ of only the Qt
# targets (the program, its libraries and the GUI tests, those labelled
# "gui", with what they need, such as quelpa-emu), and those tests. The full build and every other test use Qt 5.15.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON

cmake -S . -B build-qt6 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELPA_WERROR="$werror" \
  -DQUELPA_QT_MAJOR=6 -DQUELPA_BUILD_EMULATOR=ON >/dev/null
# The GUI tests are targets of the same name.
# The fault matrix is left out here: it exercises the device operations,
# which are the same with either Qt, and takes a minute; the Qt 5.15 run has it.
skip=fault_matrix
mapfile -t gui_tests < <(ctest --test-dir build-qt6 -L gui -E "$skip" -N | sed -n 's/^ *Test *#[0-9]*: *//p')
((${#gui_tests[@]})) || { echo "qt6: no GUI tests found" >&2; exit 1; }
cmake --build build-qt6 -j"$(nproc)" --target quelpa "${gui_tests[@]}"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-qt6 -L gui -E "$skip" --output-on-failure -j"$(nproc)"
