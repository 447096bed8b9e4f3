#!/usr/bin/env bash
# The Windows build, tested under wine: cross-builds the layers, quelpa-cli,
# the window (quelpa.exe, with the Qt that scripts/windows-deps.sh built) and
# their tests with MinGW-w64 into build-win64/, runs the tests (.exe) under
# wine in a private prefix, runs the command-line tests of the native build
# against quelpa-cli.exe, and drives quelpa-cli.exe and the window against the
# emulated reader/writer mounted with FUSE and mapped to a removable drive
# letter with a PCE label. Then the .zip is made, unpacked into an empty folder
# and its quelpa.exe started from there; with Xvfb, a screenshot of the window
# after Info and Dump is written to build-win64/main-window.png.
#
# Usage: scripts/test-windows.sh [NATIVE_BUILD_DIR]   (default: build)
# The native build must be there already (./test.sh builds it): it has the
# command-line tests and quelpa-emu. Needs no display. Without Qt for Windows
# in the cache the window is left out, unless QUELPA_WINDOWS_WINDOW=required.
# QUELPA_WINDOWS_WORDS_TEST=OFF leaves out test_gui_words (built with the
# in-process emulator, run under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$(realpath "${1:-build}")
win=$root/build-win64

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON

stage_start=$SECONDS
stage() {
  echo "windows: $1 ($((SECONDS - stage_start)) s)"
  stage_start=$SECONDS
}

failed=()
check() { # NAME COMMAND...: runs it, keeps going on failure
  local name=$1
  shift
  if "$@"; then echo "windows: $name passed"; else echo "windows: $name FAILED" >&2; failed+=("$name"); fi
}

# --- Build -------------------------------------------------------------------
# quelpa-cli.exe needs the small libraries of scripts/windows-deps.sh (expat,
# libzip): built here when they are not cached, in a minute or two. Qt (the
# window) is only taken from the cache.
nice scripts/windows-deps.sh --no-qt
gui=ON
if ! prefix=$(scripts/windows-deps.sh --prefix); then
  if [[ ${QUELPA_WINDOWS_WINDOW:-} == required ]]; then
    echo "windows: no Qt for Windows (scripts/windows-deps.sh builds it)" >&2
    exit 1
  fi
  echo "windows: no Qt for Windows in the cache: the window is left out (scripts/windows-deps.sh builds it)"
  gui=OFF
  prefix=$(scripts/windows-deps.sh --no-qt --prefix)
fi
# The built-in firmware package is the one the native build made (its maker
# would otherwise run under wine at build time).
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DQUELPA_BUILD_GUI="$gui" -DCMAKE_PREFIX_PATH="$(paste -sd';' <<<"$prefix")" \
  -DQUELPA_BUILD_EMULATOR=OFF -DQUELPA_WERROR="$werror" \
  -DQUELPA_WINDOWS_WORDS_TEST="${QUELPA_WINDOWS_WORDS_TEST:-ON}" \
  -DQUELPA_FIRMWARE_PACKAGE="$native/src/firmware/package/firmware_package.bin" >/dev/null
cmake --build "$win" -j"$(nproc)"
stage "cross build"

# The programs carry the icon and the version information Explorer shows.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
has_version_resource() { # EXE
  x86_64-w64-mingw32-objdump -p "$1" >"$win/objdump.txt" || return 1
  # The resource types, the top entries of the resource directory: 3 icon,
  # 0xe icon group, 0x10 version.
  local type
  for type in 03 0e 10; do
    grep -Eq "^[0-9a-f]+   Entry: ID: 0x0000$type," "$win/objdump.txt" ||
      { echo "windows: $1 has no resource of type 0x$type" >&2; return 1; }
  done
  python3 - "$1" "$version" <<'PY'
import re, sys
data, version = open(sys.argv[1], "rb").read(), sys.argv[2]
def u(s): return s.encode("utf-16-le")
ok = True
for key, value in (("FileVersion", version), ("ProductVersion", version), ("ProductName", "Quelpa"),
                   ("CompanyName", "The Quelpa developers"),
                   ("OriginalFilename", sys.argv[1].rsplit("/", 1)[-1])):
    # A String entry: the key, NUL, padding to 4 bytes, the value, NUL.
    if not re.search(re.escape(u(key)) + b"\0\0(\0\0)?" + re.escape(u(value)) + b"\0\0", data):
        print("windows: %s lacks %s %s in its version resource" % (sys.argv[1], key, value)); ok = False
for key in ("FileDescription", "LegalCopyright"):
    if u(key) not in data:
        print("windows: %s lacks %s" % (sys.argv[1], key)); ok = False
sys.exit(0 if ok else 1)
PY
}
check "quelpa-cli.exe has an icon and version $version" has_version_resource "$win/bin/quelpa-cli.exe"
if [[ $gui == ON ]]; then
  check "quelpa.exe has an icon and version $version" has_version_resource "$win/bin/quelpa.exe"
fi

# --- Wine ----------------------------------------------------------------------
export WINEPREFIX=$win/wineprefix
export WINEDEBUG=-all
# No display: no desktop window, no menu entries, no Mono or Gecko installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# The window's tests need no display.
export QT_QPA_PLATFORM=offscreen
# Wine turns the Unix arguments into the wide command line in this locale.
export LC_ALL=C.UTF-8
drive=P
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  # The server writes the registry files when it ends.
  wineserver -w
fi
[[ -f $WINEPREFIX/system.reg ]] || { echo "windows: the wine prefix could not be made" >&2; exit 1; }
# A drive of type "floppy" is DRIVE_REMOVABLE to GetDriveType.
if ! grep -q "^\"${drive,,}:\"=\"floppy\"" "$WINEPREFIX/system.reg"; then
  wine reg add 'HKLM\Software\Wine\Drives' /v "${drive,,}:" /t REG_SZ /d floppy /f >/dev/null 2>&1
fi
wineserver -w
stage "wine prefix"

# The emulated reader/writer, mounted and mapped to the drive letter before
# wine starts: wine takes its drive letters when its server starts. Wine reads
# the label of a drive that is a folder from .windows-label at its root.
emu_pid=
mount_dir=
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/${drive,,}:"
  wineserver -k 2>/dev/null || true
  if [[ -n $emu_pid ]]; then
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  if [[ -n $mount_dir ]]; then
    mountpoint -q "$mount_dir" && fusermount3 -u "$mount_dir" 2>/dev/null
    rmdir "$mount_dir" 2>/dev/null || true
  fi
}
trap cleanup EXIT
mount_dir=$(mktemp -d /tmp/quelpa-win-emu.XXXXXX)
"$native/bin/quelpa-emu" "$mount_dir" --label PCE_EMU --windows-label --card flash-v3 \
  --demo-image --erase-ms 50 --sector-erase-ms 5 2>"$win/quelpa-emu.log" &
emu_pid=$!
for _ in $(seq 50); do
  mountpoint -q "$mount_dir" && break
  sleep 0.1
done
if ! mountpoint -q "$mount_dir"; then
  cat "$win/quelpa-emu.log" >&2
  echo "windows: quelpa-emu did not mount" >&2
  exit 1
fi
ln -sfn "$mount_dir" "$WINEPREFIX/dosdevices/${drive,,}:"
# One wine server for the whole run (every program starts faster).
wineserver -p
wine cmd /c exit 0 >/dev/null 2>&1 || true
stage "emulated drive $drive: and wine started"


# --- Unit tests of the layers and the window ---------------------------------
# Not here: the Linux platform layer and the FUSE mounts (Linux only), the
# operations and emulator tests (the emulator is not part of the Windows build;
# test_gui_words is built with the in-process one and runs here, to read the
# window in Chinese and Japanese as Windows shows it).
# Every test program of the Windows build; test_win32_drive and test_gui_drive
# run below, on the drive. The window's (Qt Test) ones run offscreen.
for exe in "$win"/bin/test_*.exe "$win"/bin/*_tests.exe; do
  [[ -e $exe && $exe != */test_win32_drive.exe && $exe != */test_gui_drive.exe ]] || continue
  if grep -q Qt5Test.dll "$exe"; then
    check "$(basename "$exe")" wine "$exe" -silent
  else
    check "$(basename "$exe")" wine "$exe" --gtest_brief=1
  fi
done
stage "unit tests under wine"

# --- quelpa-cli.exe with the command-line tests of the native build ------------
# The tests compare the output with Unix line ends; the C runtime of Windows
# writes CR LF to stdout and stderr in text mode.
wrapper=$win/quelpa-cli-wine
cat >"$wrapper" <<EOF
#!/usr/bin/env bash
# quelpa-cli.exe under wine, with Windows line ends turned back into Unix ones.
out=\$(mktemp) err=\$(mktemp)
wine "$win/bin/quelpa-cli.exe" "\$@" >"\$out" 2>"\$err"
status=\$?
tr -d '\r' <"\$out"
tr -d '\r' <"\$err" >&2
rm -f "\$out" "\$err"
exit \$status
EOF
chmod +x "$wrapper"
# Left out: the test that expects the menu's path as a Unix path; the program
# under wine prints it as Windows has it (Z:\tmp\...\PCEMENU.BIN).
for t in test_cli test_cli_identify test_cli_utf8_names; do
  check "$t with quelpa-cli.exe" env QUELPA_TEST_CLI="$wrapper" "$native/bin/$t" --gtest_brief=1 \
    --gtest_filter=-Cli.MultiRomWritesAndPrintsTheTable
done
stage "command-line tests with quelpa-cli.exe"

# --- End to end: the emulated reader/writer on a removable drive letter -------
# Only the mapped drive is the device, whatever else wine lists.
export QUELPA_DEVICE=$drive:
export QUELPA_TEST_DRIVE=$drive:
# Wine's mount manager answers for the drives once its services are up, which
# can take a moment after the server starts on a busy machine: wait for the
# drive to be listed with its label.
for _ in $(seq 20); do
  wine "$win/bin/test_win32_drive.exe" --gtest_filter='*VolumeList*' >/dev/null 2>&1 && break
  sleep 0.5
done
check "test_win32_drive.exe" wine "$win/bin/test_win32_drive.exe" --gtest_brief=1

e2e=$win/e2e
rm -rf "$e2e" && mkdir -p "$e2e"
cli() { "$wrapper" "$@"; }
dumped=$(printf '\xe3\x83\x80\xe3\x83\xb3\xe3\x83\x97').pce # a name outside ANSI
e2e_info() { # the device's identity and the V3 flash card
  cli info >"$e2e/info.txt" && grep -q "^Device: PCE_PCB02_FW301" "$e2e/info.txt" &&
    grep -q "^Flash type: V3" "$e2e/info.txt"
}
e2e_dump() { # the demo program (SEI first), dumped twice alike
  cli dump "$e2e/first.pce" && cli dump "$e2e/$dumped" && cmp -s "$e2e/first.pce" "$e2e/$dumped" &&
    [[ $(head -c 1 "$e2e/first.pce" | od -An -tx1) == " 78" ]]
}
e2e_flash() { # another image flashed, verified, and dumped back
  head -c $((256 * 1024)) /dev/urandom >"$e2e/image.pce"
  cli flash "$e2e/image.pce" --verify && cli dump "$e2e/back.pce" &&
    cmp -s "$e2e/image.pce" <(head -c $((256 * 1024)) "$e2e/back.pce")
}
e2e_dat() { # a zipped DAT that knows the flashed image: the dump is named after it
  python3 - "$e2e/image.pce" "$e2e/dat.zip" <<'PY' || return 1
import hashlib, sys, zipfile, zlib
data = open(sys.argv[1], "rb").read()
dat = ('<?xml version="1.0"?><datafile><header><name>Wine DAT</name></header>'
       '<game name="Random Card (World)"><rom name="Random Card (World).pce" size="%d" crc="%08x" '
       'sha1="%s"/></game></datafile>' % (len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest()))
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Wine DAT.dat", dat)
PY
  mkdir -p "$e2e/named"
  cli dat --import "$e2e/dat.zip" >/dev/null && cli dump "$e2e/named/" >/dev/null &&
    cmp -s "$e2e/image.pce" "$e2e/named/Random Card (World).pce" && cli dat --remove "Wine DAT" >/dev/null
}
for c in info dump flash dat; do
  check "quelpa-cli.exe $c on drive $drive:" "e2e_$c"
done
# The window's Info, Dump and Flash through its workers, on the same drive.
if [[ $gui == ON ]]; then
  check "test_gui_drive.exe on drive $drive:" wine "$win/bin/test_gui_drive.exe" -silent
fi
stage "end to end on drive $drive:"

if [[ $gui == ON ]]; then
  # --- The .zip: unpacked into an empty folder, the window starts from there --
  # Stripping stamps each program with a time: the .zip and the installer get
  # the same one, so their files are the same bytes.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date -r LICENSE +%s)
  export SOURCE_DATE_EPOCH
  (cd "$win" && cpack -G ZIP -B "$win/packages" >/dev/null)
  zip_file=$(ls "$win"/packages/*.zip)
  unpacked=$(mktemp -d /tmp/quelpa-win-zip.XXXXXX)
  (cd "$unpacked" && cmake -E tar xf "$zip_file")
  top=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
  zip_has_everything() {
    local f missing=0
    for f in quelpa.exe quelpa-cli.exe qt.conf Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll \
             platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll \
             libgcc_s_seh-1.dll libwinpthread-1.dll translations/quelpa_chs.qm translations/quelpa_ja.qm \
             translations/qtbase_ja.qm translations/qtbase_zh_CN.qm doc/README.md doc/LICENSE \
             doc/licenses/expat.txt doc/licenses/libzip.txt doc/licenses/zlib.txt \
             doc/licenses/libgcrypt.txt doc/licenses/libgpg-error.txt doc/licenses/qt.txt \
             doc/licenses/LGPL-3.0.txt doc/licenses/GPL-3.0.txt doc/licenses/gcc-runtime.txt \
             doc/licenses/winpthreads.txt; do
      [[ -f $top/$f ]] || { echo "windows: the .zip lacks $f" >&2; missing=1; }
    done
    # Nothing of the tests, and no translation beside the program (it would
    # switch every user to Chinese).
    for f in Qt5Test.dll quelpa_chs.qm; do
      [[ ! -e $top/$f ]] || { echo "windows: the .zip holds $f" >&2; missing=1; }
    done
    # The runtime DLLs are stripped.
    ! x86_64-w64-mingw32-objdump -h "$top/libstdc++-6.dll" | grep -q debug_info || missing=1
    return $missing
  }
  zip_version() {
    local want
    want=$("$native/bin/quelpa-cli" --version)
    want=${want#quelpa-cli }
    [[ $(cd "$top" && wine ./quelpa.exe --version | tr -d '\r') == "quelpa ${want%% *} "* ]]
  }
  zip_window_stays_up() { # started from the folder with a file to open, as Explorer's "Open
    # with" starts it, offscreen; still running after 20 s
    local status=0
    (cd "$top" && timeout -s KILL 20 wine ./quelpa.exe "$(winepath -w "$e2e/first.pce")" >"$win/zip-run.log" 2>&1) ||
      status=$?
    [[ $status == 137 ]] || { echo "windows: quelpa.exe from the .zip ended ($status)" >&2; cat "$win/zip-run.log" >&2; return 1; }
  }
  check "the .zip holds the window and what it needs" zip_has_everything
  check "the .zip has a notice for every library in the programs" \
    python3 "$root/scripts/windows/check-notices.py" "$top" "$win"
  check "quelpa.exe --version from the unpacked .zip" zip_version
  check "quelpa.exe FILE from the unpacked .zip starts" zip_window_stays_up
  stage ".zip unpacked and started ($(du -k "$zip_file" | cut -f1) KiB)"

  # --- The installer, under wine: an older version, the upgrade over it, ----
  # the programs from the installed folder, and the uninstaller with and
  # without the user's data.
  if command -v makensis >/dev/null; then
    cmake --build "$win" --target installer >/dev/null
    installer=$(ls "$win"/packages/quelpa-*-windows-x64-installer.exe)
    # The "older version": the same files and one more that this version no
    # longer has, made with fast compression.
    old_files=$win/installer-old
    rm -rf "$old_files" && cp -r "$win/installer" "$old_files"
    echo "stale" >"$old_files/stale.txt"
    printf 'SetOutPath "$INSTDIR"\nFile "%s"\n' "$old_files/stale.txt" >>"$old_files/install-files.nsh"
    echo 'Delete "$INSTDIR\stale.txt"' >>"$old_files/uninstall-files.nsh"
    makensis -V1 -X"SetCompressor /FINAL zlib" -DVERSION=1.9 -DVERSION4=1.9.0.0 -DFILES="$old_files" \
      -DICON="$root/packaging/icons/quelpa.ico" -DOUTFILE="$win/packages/old-installer.exe" \
      "$root/packaging/windows/quelpa.nsi" >/dev/null
    unix_path() { winepath -u "$(wine cmd /c echo "$1" | tr -d '\r')" 2>/dev/null; }
    installed=$(unix_path '%LOCALAPPDATA%')/Programs/Quelpa
    data=$(unix_path '%APPDATA%')/Quelpa
    link=$(unix_path '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs/Quelpa.lnk
    uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelpa'
    reg_has() { # KEY VALUE_NAME [TEXT]: the value is there (and holds TEXT)
      local line which=(/v "$2")
      [[ $2 != '(Default)' ]] || which=(/ve)
      line=$(wine reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' | grep -iF "$2") || return 1
      [[ -z ${3:-} || $line == *"$3"* ]]
    }
    listing() { # DIR: its files with their checksums, sorted
      (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha1sum)
    }
    install_old_then_upgrade() {
      rm -rf "$installed" "$data"
      wine "$win/packages/old-installer.exe" /S || return 1
      [[ -f $installed/stale.txt ]] && reg_has "$uninstall_key" DisplayVersion 1.9 || return 1
      wine "$installer" /S || return 1
      # The same files as the .zip, the uninstaller beside them; nothing stale.
      diff <(listing "$top") <(listing "$installed" | grep -v ' ./uninstall.exe$') &&
        [[ -f $installed/uninstall.exe && ! -e $installed/stale.txt ]]
    }
    registry_written() {
      local v
      for v in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString \
               InstallLocation EstimatedSize NoModify NoRepair; do
        reg_has "$uninstall_key" "$v" || { echo "windows: $uninstall_key lacks $v" >&2; return 1; }
      done
      reg_has "$uninstall_key" DisplayVersion "$version" &&
        reg_has "$uninstall_key" QuietUninstallString 'uninstall.exe" /S' &&
        reg_has 'HKCU\Software\Classes\Quelpa.Image\shell\open\command' '(Default)' 'quelpa.exe" "%1"' &&
        reg_has 'HKCU\Software\Classes\Applications\quelpa.exe\SupportedTypes' .pce &&
        reg_has 'HKCU\Software\Classes\Applications\quelpa.exe\SupportedTypes' .sgx &&
        reg_has 'HKCU\Software\Classes\.pce\OpenWithProgids' Quelpa.Image &&
        reg_has 'HKCU\Software\Classes\.sgx\OpenWithProgids' Quelpa.Image
    }
    start_menu_link() { # the link names the installed quelpa.exe
      [[ -f $link ]] || { echo "windows: no $link" >&2; return 1; }
      python3 - "$link" "$(winepath -w "$installed/quelpa.exe" | tr -d '\r')" <<'PY'
import sys
data, target = open(sys.argv[1], "rb").read().lower(), sys.argv[2].lower()
if target.encode("utf-16-le") not in data and target.encode("latin-1") not in data:
    print("windows: %s does not name %s" % (sys.argv[1], sys.argv[2])); sys.exit(1)
PY
    }
    installed_programs_run() {
      [[ $(cd "$installed" && wine ./quelpa.exe --version | tr -d '\r') == "quelpa $version "* ]] &&
        (cd "$installed" && wine ./quelpa-cli.exe identify "$(winepath -w "$e2e/first.pce")" \
          >"$win/installed-identify.txt")
    }
    uninstall_silently() { # [OPTION]: the uninstaller copies itself away and returns at once
      wine "$installed/uninstall.exe" /S "$@" || return 1
      for _ in $(seq 60); do
        [[ -e $installed ]] || return 0
        sleep 0.5
      done
      echo "windows: left after uninstalling:" >&2
      find "$installed" >&2
      return 1
    }
    uninstall_keeps_data() {
      mkdir -p "$data" && echo "kept" >"$data/dats.tsv" && echo "kept" >"$data/learned-cards.tsv"
      uninstall_silently && [[ -f $data/dats.tsv && -f $data/learned-cards.tsv && ! -e $link ]] &&
        ! wine reg query "$uninstall_key" >/dev/null 2>&1 &&
        ! wine reg query 'HKCU\Software\Classes\Quelpa.Image' >/dev/null 2>&1 &&
        ! wine reg query 'HKCU\Software\Classes\Applications\quelpa.exe' >/dev/null 2>&1 &&
        ! reg_has 'HKCU\Software\Classes\.pce\OpenWithProgids' Quelpa.Image
    }
    uninstall_removes_data() {
      wine "$installer" /S && [[ -f $data/dats.tsv ]] && uninstall_silently /REMOVEDATA && [[ ! -e $data ]]
    }
    check "the installer upgrades an older version to the .zip's files" install_old_then_upgrade
    check "the installer registers the uninstaller and Open with" registry_written
    check "the Start menu link names the installed quelpa.exe" start_menu_link
    check "quelpa.exe --version and quelpa-cli.exe identify from the installed folder" installed_programs_run
    check "the silent uninstaller removes every file and keeps the data" uninstall_keeps_data
    check "the uninstaller with /REMOVEDATA removes the data" uninstall_removes_data
    stage "installer installed, upgraded and removed ($(du -k "$installer" | cut -f1) KiB)"
  else
    echo "windows: no makensis (Debian: nsis): the installer is left out"
  fi

  rm -rf "$unpacked"

  # --- A screenshot of the real window after Info and Dump, under Xvfb --------
  if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
    check "screenshot of the window after Info and Dump" scripts/screenshot.sh --wine "$win/bin/quelpa.exe" \
      "$win/main-window.png"
    stage "screenshot"
  fi
fi

if ((${#failed[@]})); then
  echo "windows: quelpa-emu's messages:" >&2
  cat "$win/quelpa-emu.log" >&2
  ls -la "$mount_dir" >&2 || true
  echo "windows: ${#failed[@]} failed: ${failed[*]}" >&2
  exit 1
fi
echo "windows: every test passed"
