#!/usr/bin/env bash
# Installs what is missing, builds from scratch in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh test

# A full run builds and tests the window for Windows too, with Qt built for
# Windows from Debian's source (scripts/windows-deps.sh), as are the static
# expat and libzip that quelpa-cli.exe links. They are taken from the cache
# outside the checkout; on a machine without it, they are built once, here,
# before the other stages (see README: Qt about half an hour on 2 cores, the
# other two under a minute).
if (($# == 0)); then
  if scripts/windows-deps.sh --check; then
    echo "test.sh: Qt, expat and libzip for Windows are in the cache"
  else
    echo "test.sh: building what is missing of Qt, expat and libzip for Windows into the cache first (once; the later runs take it from there)"
    started=$SECONDS
    nice scripts/windows-deps.sh
    echo "test.sh: the libraries for Windows built $((SECONDS - started)) s"
  fi
  export QUELPA_WINDOWS_WINDOW=required
fi

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON

started=$SECONDS
rm -rf build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELPA_WERROR="$werror"
cmake --build build -j"$(nproc)"
echo "test.sh: native build $((SECONDS - started)) s"

# GUI tests need no display. A full run leaves out the MinGW compile check of
# the device layer: the Windows build below compiles the same sources, and
# more, with the same compiler and warnings.
started=$SECONDS
skip=()
(($# == 0)) && skip=(-E '^device_win32_compiles$')
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" "${skip[@]}" "$@"
echo "test.sh: native tests $((SECONDS - started)) s"

# A full run (no ctest arguments) also tests the Windows build under wine and
# the GUI with Qt 6, each in a build folder of its own, from scratch.
if (($# == 0)); then
  started=$SECONDS
  rm -rf build-win64 build-qt6
  scripts/test-windows.sh build
  echo "test.sh: Windows build under wine $((SECONDS - started)) s"
  started=$SECONDS
  scripts/test-qt6.sh
  echo "test.sh: Qt 6 GUI build and tests $((SECONDS - started)) s"
fi

# A full run then runs every fuzz target briefly (clang, ASan + UBSan), the
# whole suite under ASan + UBSan and the GUI and worker tests under TSan;
# QUELPA_GATES=0 skips these.
if (($# == 0)) && [[ "${QUELPA_GATES:-1}" != 0 ]]; then
  started=$SECONDS
  scripts/fuzz.sh 5
  echo "test.sh: fuzz targets $((SECONDS - started)) s"
  started=$SECONDS
  scripts/sanitizers.sh asan
  echo "test.sh: AddressSanitizer + UndefinedBehaviorSanitizer $((SECONDS - started)) s"
  started=$SECONDS
  scripts/sanitizers.sh tsan
  echo "test.sh: ThreadSanitizer $((SECONDS - started)) s"
fi
