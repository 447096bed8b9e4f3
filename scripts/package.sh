#!/usr/bin/env bash
# Makes the packages in dist/: the Debian package quelpa_VERSION_ARCH.deb and
# a .tar.gz of the installed tree from an optimised build in build-package/,
# and, when MinGW-w64 is installed, quelpa-VERSION-windows-x64.zip from a
# Windows build in build-package-win64/: quelpa.exe (with the Qt that
# scripts/windows-deps.sh builds, its DLLs and plugins, the compiler's runtime
# and the translations, Qt's too), quelpa-cli.exe and the documentation, and
# quelpa-VERSION-windows-x64-installer.exe, an installer of the same files
# (NSIS). Without that Qt in the cache the .zip holds quelpa-cli.exe alone and
# there is no installer. The static expat and libzip that quelpa-cli.exe
# links are built into the same cache if missing.
#   scripts/package.sh [--no-windows]
# Then: sudo apt install ./dist/quelpa_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

windows=1
for arg in "$@"; do
  case "$arg" in
    --no-windows) windows=0 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

scripts/deps.sh build
scripts/deps.sh package
mkdir -p dist

native=$root/build-package
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUELPA_BUILD_TESTS=OFF >/dev/null
cmake --build "$native" -j"$(nproc)"
(cd "$native" && cpack -G "DEB;TGZ" -B "$native/packages")
cp "$native"/packages/*.deb "$native"/packages/*.tar.gz dist/

if ((windows)); then
  # The built-in firmware package is the one the native build made.
  win=$root/build-package-win64
  # quelpa-cli.exe needs expat and libzip: built when they are not cached (a
  # minute or two); Qt only from the cache.
  scripts/windows-deps.sh --no-qt
  gui=ON
  if ! prefix=$(scripts/windows-deps.sh --prefix); then
    echo "package.sh: no Qt for Windows in the cache (scripts/windows-deps.sh): the .zip has no window" >&2
    gui=OFF
    prefix=$(scripts/windows-deps.sh --no-qt --prefix)
  fi
  cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DQUELPA_BUILD_GUI="$gui" -DCMAKE_PREFIX_PATH="$(paste -sd';' <<<"$prefix")" \
    -DQUELPA_BUILD_EMULATOR=OFF -DQUELPA_BUILD_TESTS=OFF \
    -DQUELPA_FIRMWARE_PACKAGE="$native/src/firmware/package/firmware_package.bin" >/dev/null
  cmake --build "$win" -j"$(nproc)"
  # Stripping stamps each program with a time: the .zip and the installer get
  # the same one (the last commit's), so their files are the same bytes.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date -r LICENSE +%s)
  export SOURCE_DATE_EPOCH
  (cd "$win" && cpack -G ZIP -B "$win/packages")
  cp "$win"/packages/*.zip dist/
  # The installer (NSIS) of the same files, when the window is in the build.
  if [[ $gui == ON ]]; then
    cmake --build "$win" --target installer
    cp "$win"/packages/*-installer.exe dist/
  fi
fi
ls -l dist
