#!/usr/bin/env bash
# Builds, from Debian's source packages, the libraries the Windows build links
# that Debian ships only for Linux (today: Qt 5's qtbase), with the project's
# MinGW-w64 compiler of the POSIX thread model, into a cache outside the
# checkout:
#   ${QUELPA_WINDOWS_CACHE:-~/.cache/quelpa/windows}/qt5-5.15.8-mingw12-posix-<recipe>
# keyed by the library's version, the compiler and a checksum of the recipe's
# options. A library whose folder is there is not built again. Each one is
# built into a temporary folder that is renamed into place at the very end, so
# an interrupted build never passes for a cache.
#
# Usage:
#   scripts/windows-deps.sh             builds what is missing
#   scripts/windows-deps.sh --check     exit 0 when every library is cached
#   scripts/windows-deps.sh --prefix    prints the cached folders, one a line,
#                                       for CMAKE_PREFIX_PATH (';'-joined)
#
# Adding a library: write recipe_NAME_version, recipe_NAME_options (what
# changes the build; part of the cache key) and recipe_NAME_build (given the
# unpacked source folder and the final prefix, installs into $DESTDIR$prefix),
# and add NAME to the list below.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

libraries=(qt5)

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
  say "qt5: install $((SECONDS - t)) s"
}

# --- Driver ---------------------------------------------------------------------
recipe_key() { # NAME VERSION
  local opts="${1}_options[*]" sum
  sum=$(printf '%s' "${!opts}" | sha256sum | cut -c1-8)
  echo "$1-$2-$(compiler_key)-$sum"
}

mode=${1:-build}
case $mode in
  build | --check | --prefix) ;;
  *) fail "unknown option $mode (see the head of $0)" ;;
esac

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
  orig=$(ls "$work/$lib"/*.orig.tar.* | head -n1)
  tar -xf "$orig" -C "$work/$lib"
  rm -f "$work/$lib"/*.tar.*
  src=$(find "$work/$lib" -mindepth 1 -maxdepth 1 -type d | grep -v '/build$' | head -n1)
  say "$lib: unpack $((SECONDS - t)) s"
  # Installed under $DESTDIR$dir, then moved to $dir in one rename.
  export DESTDIR=$work/$lib/root
  recipe_"$lib"_build "$src" "$dir" "$work/$lib/build"
  [[ -d $DESTDIR$dir ]] || fail "$lib: nothing installed"
  printf '%s\n' "${package_var}=${!package_var} $version" "compiler=$($triplet-g++-posix --version | head -n1)" \
    >"$DESTDIR$dir/quelpa-recipe.txt"
  opts="recipe_${lib}_options[*]"
  echo "options=${!opts}" >>"$DESTDIR$dir/quelpa-recipe.txt"
  mv -T "$DESTDIR$dir" "$dir"
  rm -rf "${work:?}/$lib"
  say "$lib: done in $((SECONDS - t)) s, $(du -sh "$dir" | cut -f1)"
  prefixes+=("$dir")
done
say "built in $((SECONDS - total)) s: ${prefixes[*]}"
