#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: scripts/deps.sh [build|test|run|package]   (default: test)
set -euo pipefail

purpose="${1:-test}"

# What every build needs.
packages=(build-essential cmake ninja-build pkg-config
          qtbase5-dev qttools5-dev qttools5-dev-tools
          libgtest-dev libgmock-dev libbenchmark-dev
          libfuse3-dev fuse3 cc65
          # The dump's checksums (MD5, SHA-1, SHA-256) and the payload
          # cipher (Blowfish); CRC-32 (zlib, also under libzip).
          libgcrypt20-dev zlib1g-dev
          # The user's DAT files: the XML (expat), and a DAT inside a .zip
          # (libzip).
          libexpat1-dev libzip-dev
          # The JSON writer (header-only; the Windows build uses the same
          # headers).
          nlohmann-json3-dev
          # The man pages are written from the programs' --help.
          help2man
          # Qt's own texts in Japanese and Chinese: the window loads them, and
          # the Windows .zip carries qtbase_ja.qm and qtbase_zh_CN.qm from it.
          qttranslations5-l10n)
# The tests also run the menu programs in a PC Engine emulator under a
# virtual X server, and mount the emulated reader/writer.
if [[ "$purpose" == test ]]; then
  packages+=(xvfb xauth xdotool imagemagick x11-utils mednafen
             # A second console: its PC Engine shows the region check (the
             # tests fail without it).
             mame
             clang libclang-rt-14-dev
             # The Win32 device layer is compile-checked with MinGW-w64
             # (x86_64-w64-mingw32-g++; this package alone, not the whole
             # mingw-w64 set of both targets and thread models).
             g++-mingw-w64-x86-64-win32
             # The Windows build (its tests run under wine) uses the POSIX
             # thread model: GCC 12's win32 one has no std::mutex.
             g++-mingw-w64-x86-64-posix wine wine64
             # The Windows installer, made and installed under wine.
             nsis
             # libgcrypt for the Windows build, and the zlib that the libzip
             # of scripts/windows-deps.sh is built with (it builds expat and
             # libzip, statically, from Debian's sources).
             libgcrypt-mingw-w64-dev libz-mingw-w64-dev
             # The GUI is also built and tested with Qt 6.
             qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
             qt6-translations-l10n
             # Chinese and Japanese captions need fonts with their glyphs
             # (each language's own glyph forms; scripts/screenshot.sh).
             fonts-wqy-microhei fonts-ipafont-gothic
             # The installed tree and the .deb are checked: desktop entry,
             # metainfo, man pages, computed package dependencies.
             desktop-file-utils appstream man-db dpkg-dev file zsh
             # The layers' rules (scripts/architecture.py) and the Windows
             # package's notices are checked by Python scripts.
             python3)
fi
if [[ "$purpose" == package ]]; then
  # scripts/package.sh: the .deb's dependencies, and the Windows .zip and
  # installer.
  # dpkg-dev also unpacks the sources scripts/windows-deps.sh builds.
  packages+=(dpkg-dev g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev libz-mingw-w64-dev
             # The Windows installer.
             nsis)
fi
if [[ "$purpose" == run ]]; then
  packages+=(xvfb xauth fonts-wqy-microhei fonts-ipafont-gothic)
fi

missing=()
for p in "${packages[@]}"; do
  # Captured, not piped into grep -q: under pipefail the writer could die of
  # SIGPIPE when grep stops at its match.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ $status != *"install ok installed"* ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "deps: everything needed is installed"
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then
    sudo_cmd=(sudo)
  else
    echo "deps: not root and no sudo; please install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
