#!/usr/bin/env bash
# Builds, from Debian's source packages, the libraries the Windows build links
# that Debian ships only for Linux: expat and libzip (static; quelpa-cli.exe
# reads DAT files with them) and Qt 5's qtbase (the window), with the
# project's MinGW-w64 compiler of the POSIX thread model, into a cache outside
# the checkout, one folder a library:
#   ${QUELPA_WINDOWS_CACHE:-~/.cache/quelpa/windows}/qt5-5.15.8-mingw12-posix-<recipe>
# keyed by the library's version, the compiler and a checksum of the recipe's
# options. A library whose folder is there is not built again. Each one is
# built into a temporary folder that is renamed into place at the very end, so
# an interrupted build never passes for a cache.
#
# Usage:
#   scripts/windows-deps.sh [--no-qt]            builds what is missing
#   scripts/windows-deps.sh [--no-qt] --check    exit 0 when every library is cached
#   scripts/windows-deps.sh [--no-qt] --prefix   prints the cached folders, one a
#                                                line, for CMAKE_PREFIX_PATH
#                                                (the caller joins them with ';')
# --no-qt: only what quelpa-cli.exe needs (a minute or two to build), not Qt
# (the window; half an hour or more).
#
# Adding a library: write recipe_NAME_package (Debian's source package),
# recipe_NAME_version, recipe_NAME_options (what changes the build; part of
# the cache key) and recipe_NAME_build (given the unpacked source folder, the
# final prefix and a build folder, installs into $DESTDIR$prefix), and add NAME
# to the list below. With recipe_NAME_debian_patches=yes the source is
# unpacked with Debian's patches applied (dpkg-source), and the version should
# then be Debian's whole version, so that a new upload is built again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

libraries=(expat libzip qt5)
# What only the window needs: left out by --no-qt.
window_libraries=(qt5)

cache_root=${QUELPA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quelpa/windows}
triplet=x86_64-w64-mingw32
jobs=$(nproc)

say() { echo "windows-deps: $*"; }
fail() { echo "windows-deps: $*" >&2; exit 1; }

# --- The compiler ---------------------------------------------------------------
# Qt's win32-g++ make spec calls ${CROSS_COMPILE}g++; Debian's plain
# x86_64-w64-mingw32-g++ is the win32 thread model, so a folder first on PATH
# names the POSIX one under the plain names (two libstdc++-6.dll must never
# meet).
compiler_key() {
  local major
  major=$($triplet-g++-posix -dumpversion 2>/dev/null | cut -d. -f1) || true
  major=${major%%-*} # Debian: "12-posix"
  [[ -n $major ]] || fail "$triplet-g++-posix is missing (scripts/deps.sh test installs it)"
  echo "mingw$major-posix"
}
posix_tools() { # DIR: the links, made in DIR
  mkdir -p "$1"
  local t
  for t in gcc g++ c++ cpp; do
    ln -sfn "$(command -v "$triplet-$t-posix")" "$1/$triplet-$t"
  done
}

# --- Fetching a Debian source package -------------------------------------------
# One private deb-src list and private apt state: the machine's lists stay as
# they are. The mirror is the machine's own.
debian_mirror() {
  local uri
  uri=$(grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1)
  [[ -n $uri ]] || uri=$(grep -hsE '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -v security | head -n1)
  echo "${uri:-http://deb.debian.org/debian}"
}
apt_private=()
apt_setup() { # DIR
  local dir=$1 suite
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  cat >"$dir/src.sources" <<EOF
Types: deb-src
URIs: $(debian_mirror)
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_private=(-o Dir::Etc::sourcelist="$dir/src.sources" -o Dir::Etc::sourceparts=-
               -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache"
               -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get -qq "${apt_private[@]}" update
}
# The version Debian has of a source package (from the private lists).
source_version() { # PACKAGE
  apt-cache "${apt_private[@]}" showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n1
}
# Downloads PACKAGE's files into DIR (apt checks them against the signed
# index), then checks every file against the .dsc's SHA-256 list.
fetch_source() { # PACKAGE DIR
  local package=$1 dir=$2 dsc
  (cd "$dir" && apt-get -qq "${apt_private[@]}" source --download-only "$package" 2>&1 |
    grep -v 'unsandboxed' || true)
  dsc=$(ls "$dir"/"${package}"_*.dsc 2>/dev/null | head -n1)
  [[ -n $dsc ]] || fail "apt-get source $package fetched nothing"
  local listed=0
  while read -r sum _ file; do
    [[ -n $file ]] || continue
    echo "$sum  $dir/$file" | sha256sum -c --quiet - || fail "$file does not match $(basename "$dsc")"
    listed=$((listed + 1))
  done < <(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on' "$dsc")
  ((listed > 0)) || fail "$(basename "$dsc") lists no checksums"
  say "$(basename "$dsc"): $listed files match their SHA-256"
}

# --- CMake recipes ---------------------------------------------------------------
# A static Release library, built with the project's toolchain file (the
# POSIX thread model compilers under their -posix names).
cmake_recipe_build() { # NAME SOURCE_DIR PREFIX BUILD_DIR OPTION...
  local name=$1 src=$2 prefix=$3 build=$4 t
  shift 4
  mkdir -p "$build"
  t=$SECONDS
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$build/configure.log" 2>&1 ||
    { tail -n 40 "$build/configure.log" >&2; fail "$name: configure failed (log: $build/configure.log)"; }
  say "$name: configure $((SECONDS - t)) s"
  t=$SECONDS
  cmake --build "$build" -j"$jobs" >"$build/make.log" 2>&1 ||
    { grep -m5 -B2 -A5 -E 'error|Error' "$build/make.log" >&2 || tail -n 40 "$build/make.log" >&2
      fail "$name: build failed (log: $build/make.log)"; }
  say "$name: build $((SECONDS - t)) s"
  t=$SECONDS
  cmake --install "$build" >"$build/install.log" 2>&1 ||
    { tail -n 40 "$build/install.log" >&2; fail "$name: install failed"; }
  say "$name: install $((SECONDS - t)) s"
  # Its licence, for the notices of the programs that carry it.
  local licence
  for licence in COPYING LICENSE; do
    if [[ -f $src/$licence ]]; then
      install -D -m 644 "$src/$licence" "$DESTDIR$prefix/share/doc/$name/$licence"
    fi
  done
  # A static library only: no DLL to ship beside the programs.
  if [[ -n $(find "$DESTDIR$prefix" -iname '*.dll' -o -iname '*.dll.a' | head -n1) ]]; then
    fail "$name: a DLL was installed"
  fi
}
# Debian's whole version (epoch left out), e.g. 2.5.0-1+deb12u1: Debian's
# patches are applied, so a new upload is a new cache folder.
debian_version() { # PACKAGE
  local v
  v=$(source_version "$1")
  echo "${v#*:}"
}

# --- Recipe: expat ----------------------------------------------------------------
# The XML parser, as a static library: the library alone, no tools, examples,
# tests or documentation. Its CMake package (expat::expat) tells its users to
# define XML_STATIC.
recipe_expat_package=expat
# shellcheck disable=SC2034 # read by the driver through its name
recipe_expat_debian_patches=yes
recipe_expat_options=(-DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_WITH_LIBBSD=OFF)
recipe_expat_version() { debian_version "$recipe_expat_package"; }
recipe_expat_build() { # SOURCE_DIR PREFIX BUILD_DIR
  local src=$1
  # Debian's source has the library in expat/ when it comes from upstream's
  # repository, at the top when it is the release tarball.
  [[ -f $src/CMakeLists.txt ]] || src=$src/expat
  # Debian's security patches test "#if XML_DTD == 1", which its autotools
  # build defines; the CMake template defines XML_DTD (and XML_NS) empty.
  sed -i -E 's/^#cmakedefine (XML_DTD|XML_NS)$/#cmakedefine \1 1/' "$src/expat_config.h.cmake"
  grep -q '^#cmakedefine XML_DTD 1$' "$src/expat_config.h.cmake" || fail "expat: expat_config.h.cmake has changed"
  cmake_recipe_build expat "$src" "$2" "$3" "${recipe_expat_options[@]}"
}

# --- Recipe: libzip ---------------------------------------------------------------
# Reading .zip archives, as a static library with deflate only (zlib): no
# bzip2, LZMA or zstd methods, no encryption backends, no tools, tests,
# examples or documentation. zlib is Debian's libz-mingw-w64-dev, its static
# libz.a (not the import library of zlib1.dll). The static libzip's CMake
# package names ZLIB::ZLIB without finding it: its users find ZLIB themselves.
mingw_zlib=/usr/$triplet/lib/libz.a
recipe_libzip_package=libzip
# shellcheck disable=SC2034 # read by the driver through its name
recipe_libzip_debian_patches=yes
recipe_libzip_options=(-DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF
  -DBUILD_DOC=OFF -DZLIB_LIBRARY="$mingw_zlib" -DZLIB_INCLUDE_DIR="/usr/$triplet/include")
recipe_libzip_version() { debian_version "$recipe_libzip_package"; }
recipe_libzip_build() { # SOURCE_DIR PREFIX BUILD_DIR
  [[ -f $mingw_zlib ]] || fail "libzip: $mingw_zlib is missing (scripts/deps.sh test installs libz-mingw-w64-dev)"
  cmake_recipe_build libzip "$1" "$2" "$3" "${recipe_libzip_options[@]}"
}

# --- Recipe: Qt 5 (qtbase) ------------------------------------------------------
# What the programs use: Core, Gui, Widgets and Test, the windows and offscreen
# platforms and the widget styles. Everything else is left out to keep the build
# short: SQL, network, D-Bus, OpenGL, concurrent, XML, printing, image format
# plugins, the examples and tests. Debian's dfsg source lacks src/3rdparty/wintab,
# hence no tablet events.
recipe_qt5_package=qtbase-opensource-src
recipe_qt5_options=(-opensource -confirm-license -release -shared -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -no-libjpeg -no-gif -no-ico
  -qt-pcre -qt-freetype -qt-harfbuzz
  -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
  -no-feature-printer -no-feature-vulkan -no-feature-tabletevent)
recipe_qt5_version() { # upstream version of Debian's source, e.g. 5.15.8
  local v
  v=$(source_version "$recipe_qt5_package")
  v=${v#*:}
  echo "${v%%+*}"
}
recipe_qt5_build() { # SOURCE_DIR PREFIX BUILD_DIR
  local src=$1 prefix=$2 build=$3 t
  mkdir -p "$build"
  t=$SECONDS
  (cd "$build" && "$src/configure" -xplatform win32-g++ -device-option CROSS_COMPILE=$triplet- \
    -prefix "$prefix" "${recipe_qt5_options[@]}") >"$build/configure.log" 2>&1 ||
    { tail -n 40 "$build/configure.log" >&2; fail "qt5: configure failed (log: $build/configure.log)"; }
  say "qt5: configure $((SECONDS - t)) s"
  t=$SECONDS
  make -C "$build" -j"$jobs" >"$build/make.log" 2>&1 ||
    { grep -m5 -B2 -A5 -E 'error|Error' "$build/make.log" >&2 || tail -n 40 "$build/make.log" >&2
      fail "qt5: build failed (log: $build/make.log)"; }
  say "qt5: build $((SECONDS - t)) s"
  t=$SECONDS
  make -C "$build" install INSTALL_ROOT="$DESTDIR" >"$build/install.log" 2>&1 ||
    { tail -n 40 "$build/install.log" >&2; fail "qt5: install failed"; }
  # Qt's licence texts, for the notice that goes with its DLLs.
  local licence
  for licence in "$src"/LICENSE.*; do
    install -D -m 644 "$licence" "$DESTDIR$prefix/share/doc/qt5/$(basename "$licence")"
  done
  say "qt5: install $((SECONDS - t)) s"
}

# --- Driver ---------------------------------------------------------------------
recipe_key() { # NAME VERSION
  local opts="${1}_options[*]" sum
  sum=$(printf '%s' "${!opts}" | sha256sum | cut -c1-8)
  echo "$1-$2-$(compiler_key)-$sum"
}

mode=build
for arg in "$@"; do
  case $arg in
    --check | --prefix) mode=$arg ;;
    --no-qt)
      kept=()
      for lib in "${libraries[@]}"; do
        [[ " ${window_libraries[*]} " == *" $lib "* ]] || kept+=("$lib")
      done
      libraries=("${kept[@]}")
      ;;
    *) fail "unknown option $arg (see the head of $0)" ;;
  esac
done

mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Versions come from Debian's source index: one small download, needed even to
# tell whether the cache is there. Without the network, the newest cached
# folder of each library stands.
lists_ok=true
apt_setup "$work/apt" 2>"$work/apt.err" || lists_ok=false

prefixes=()
missing=()
for lib in "${libraries[@]}"; do
  dir=
  if $lists_ok; then
    version=$(recipe_"$lib"_version)
    [[ -n $version ]] || fail "$lib: no version in Debian's source index"
    key=$(recipe_key "recipe_$lib" "$version")
    key=${key#recipe_}
    dir=$cache_root/$key
  else
    dir=$(ls -d "$cache_root/$lib"-*-"$(compiler_key)"-* 2>/dev/null | sort -V | tail -n1 || true)
  fi
  if [[ -n $dir && -d $dir ]]; then
    prefixes+=("$dir")
  elif ! $lists_ok; then
    cat "$work/apt.err" >&2
    fail "$lib: not cached, and Debian's source index could not be fetched"
  else
    missing+=("$lib:$version:$dir")
  fi
done

if [[ $mode == --check ]]; then
  ((${#missing[@]} == 0))
  exit
fi
if [[ $mode == --prefix ]]; then
  ((${#missing[@]} == 0)) || fail "not cached: ${missing[*]%%:*} (run scripts/windows-deps.sh)"
  printf '%s\n' "${prefixes[@]}"
  exit
fi

if ((${#missing[@]} == 0)); then
  say "everything is cached: ${prefixes[*]}"
  exit 0
fi

posix_tools "$work/bin"
export PATH=$work/bin:$PATH
total=$SECONDS
for entry in "${missing[@]}"; do
  IFS=: read -r lib version dir <<<"$entry"
  say "$lib $version: building into $dir on $jobs cores"
  t=$SECONDS
  package_var="recipe_${lib}_package"
  mkdir -p "$work/$lib"
  fetch_source "${!package_var}" "$work/$lib"
  say "$lib: fetch $((SECONDS - t)) s"
  t=$SECONDS
  patches_var="recipe_${lib}_debian_patches"
  if [[ ${!patches_var:-} == yes ]]; then
    # Checked above against the .dsc; dpkg-source applies debian/patches.
    dpkg-source --no-check -x "$(ls "$work/$lib"/*.dsc | head -n1)" "$work/$lib/source" \
      >"$work/$lib/unpack.log" 2>&1 || { cat "$work/$lib/unpack.log" >&2; fail "$lib: dpkg-source -x failed"; }
    src=$work/$lib/source
  else
    orig=$(ls "$work/$lib"/*.orig.tar.* | head -n1)
    tar -xf "$orig" -C "$work/$lib"
    src=$(find "$work/$lib" -mindepth 1 -maxdepth 1 -type d | grep -v '/build$' | head -n1)
  fi
  # Debian's copyright file: every licence of the source, third-party code
  # included, for the notices of the programs that carry the library.
  debian_tar=$(ls "$work/$lib"/*.debian.tar.* 2>/dev/null | head -n1 || true)
  if [[ -n $debian_tar ]]; then
    tar -xf "$debian_tar" -C "$work/$lib" debian/copyright 2>/dev/null || true
  fi
  rm -f "$work/$lib"/*.tar.* "$work/$lib"/*.dsc
  say "$lib: unpack $((SECONDS - t)) s"
  # Installed under $DESTDIR$dir, then moved to $dir in one rename.
  export DESTDIR=$work/$lib/root
  recipe_"$lib"_build "$src" "$dir" "$work/$lib/build"
  [[ -d $DESTDIR$dir ]] || fail "$lib: nothing installed"
  if [[ -f $work/$lib/debian/copyright ]]; then
    install -D -m 644 "$work/$lib/debian/copyright" "$DESTDIR$dir/share/doc/$lib/copyright"
  fi
  # source= is Debian's whole version of the source built: the notices name it.
  printf '%s\n' "${package_var}=${!package_var} $version" "compiler=$($triplet-g++-posix --version | head -n1)" \
    "source=${!package_var} $(source_version "${!package_var}")" >"$DESTDIR$dir/quelpa-recipe.txt"
  opts="recipe_${lib}_options[*]"
  echo "options=${!opts}" >>"$DESTDIR$dir/quelpa-recipe.txt"
  mv -T "$DESTDIR$dir" "$dir"
  rm -rf "${work:?}/$lib"
  say "$lib: done in $((SECONDS - t)) s, $(du -sh "$dir" | cut -f1)"
  prefixes+=("$dir")
done
say "built in $((SECONDS - total)) s: ${prefixes[*]}"
