#!/usr/bin/env bash
# Takes a screenshot of the main window under a virtual X server, after Info
# and Dump of the emulated reader/writer's demo card (the dump is saved in a
# temporary folder), so that the console shows what both print:
#   scripts/screenshot.sh [--language en|ja|zh_CN] [OUTPUT.png]
#       build/bin/quelpa, with build/bin/quelpa-emu mounted in a temporary
#       folder (default output: docs/main-window.png, or
#       docs/main-window-LANGUAGE.png)
#   scripts/screenshot.sh [--language en|ja|zh_CN] --wine QUELPA.EXE OUTPUT.png
#       the Windows program under wine: on the drive in QUELPA_DEVICE, in the
#       prefix the caller set (as scripts/test-windows.sh does), or else with
#       build/bin/quelpa-emu mapped to drive Q: of WINEPREFIX (default
#       build-win64/wineprefix)
# The language (default en) is passed to the program's --language. Chinese
# needs fonts-wqy-microhei, Japanese fonts-ipafont-gothic (scripts/deps.sh
# test); under wine the prefix's font replacements point the Windows UI fonts
# at them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

language=en
wine_exe=
while (($#)); do
  case "$1" in
    --language) language=${2:-}; shift 2 ;;
    --language=*) language=${1#*=}; shift ;;
    --wine) wine_exe=${2:-}; shift 2 ;;
    *) break ;;
  esac
done
case "$language" in
  en) suffix= ;;
  ja | zh_CN) suffix=-$language ;;
  *) echo "screenshot: unknown language $language (en, ja or zh_CN)" >&2; exit 2 ;;
esac
if [[ -n $wine_exe ]]; then
  [[ -n ${1:-} ]] || { echo "screenshot: --wine QUELPA.EXE OUTPUT.png" >&2; exit 2; }
  program=(wine "$wine_exe")
else
  [[ -x build/bin/quelpa ]] || { echo "screenshot: build first (./test.sh or cmake --build build)" >&2; exit 1; }
  program=(build/bin/quelpa)
fi
out=$(realpath -m "${1:-docs/main-window$suffix.png}")
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/quelpa-shot.XXXXXX)
display=":$((90 + RANDOM % 100))"
xvfb='' app='' emu='' drive_link=''
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null
  [[ -n $app ]] && wait "$app" 2>/dev/null
  if [[ -n $drive_link ]]; then
    rm -f "$drive_link"
    wineserver -k 2>/dev/null || true
  fi
  [[ -n $emu ]] && kill "$emu" 2>/dev/null
  [[ -n $emu ]] && wait "$emu" 2>/dev/null
  mountpoint -q "$work/mnt" 2>/dev/null && fusermount3 -u "$work/mnt" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  [[ -n $xvfb ]] && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
# On failure, the whole screen as it was, beside the output.
trap 'status=$?; ((status)) && [[ -n $xvfb ]] &&
  DISPLAY="$display" import -window root "${out%.png}-failed.png" 2>/dev/null &&
  echo "screenshot: the screen is in ${out%.png}-failed.png" >&2; cleanup || true' EXIT

mount_emulator() { # the reader/writer with a V3 flash card holding the demo program
  [[ -x build/bin/quelpa-emu ]] || { echo "screenshot: build quelpa-emu first" >&2; return 1; }
  mkdir "$work/mnt"
  build/bin/quelpa-emu "$work/mnt" --label PCE_EMU --windows-label --card flash-v3 --demo-image \
    2>"$work/quelpa-emu.log" &
  emu=$!
  for _ in $(seq 50); do
    mountpoint -q "$work/mnt" && return 0
    sleep 0.1
  done
  cat "$work/quelpa-emu.log" >&2
  echo "screenshot: quelpa-emu did not mount (needs /dev/fuse and fuse3)" >&2
  return 1
}

env_for_program=(-u QT_QPA_PLATFORM DISPLAY="$display")
if [[ -z $wine_exe ]]; then
  mount_emulator
  # Only the emulated reader/writer, whatever else is attached; a fresh
  # user's settings.
  env_for_program+=(QUELPA_DEVICE="$work/mnt" XDG_CONFIG_HOME="$work/config"
                    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache")
  dump_path=$work/dump.pce
else
  export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  export LC_ALL=C.UTF-8
  if [[ -z ${QUELPA_DEVICE:-} ]]; then
    export WINEPREFIX=${WINEPREFIX:-$root/build-win64/wineprefix}
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
    fi
    # A drive of type "floppy" is removable; wine takes its drive letters
    # when its server starts, so it starts after the drive is mapped.
    wine reg add 'HKLM\Software\Wine\Drives' /v q: /t REG_SZ /d floppy /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    mount_emulator
    drive_link=$WINEPREFIX/dosdevices/q:
    ln -sfn "$work/mnt" "$drive_link"
    export QUELPA_DEVICE=Q:
  fi
  # The Windows UI fonts for Japanese and Chinese are not there: the
  # replacements name the Debian fonts wine finds through fontconfig.
  # A wine server started by programs without a display (the offscreen
  # tests before this) has no window system for the window: a fresh one
  # starts its desktop on this display.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  case "$language" in
    ja) cjk=IPAGothic ;;
    zh_CN) cjk="WenQuanYi Micro Hei" ;;
    *) cjk= ;;
  esac
  if [[ -n $cjk ]]; then
    for font in "MS UI Gothic" "Yu Gothic UI" "Meiryo UI" "Microsoft YaHei" "Microsoft YaHei UI" \
                "SimSun"; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "$cjk" /f \
        >/dev/null 2>&1
    done
  fi
  dump_path=$(winepath -w "$work/dump.pce" | tr -d '\r')
fi

Xvfb "$display" -screen 0 1024x900x24 -nolisten tcp &
xvfb=$!
for _ in $(seq 50); do
  DISPLAY="$display" xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

visible_windows() { DISPLAY="$display" xdotool search --onlyvisible --name '.*' 2>/dev/null | sort || true; }
before=$(visible_windows)
env "${env_for_program[@]}" "${program[@]}" --language "$language" >"$work/program.log" 2>&1 &
app=$!
# The main window: the first visible window with the program's title (the
# same in every language). Wine sets up its window system first, slowly on
# a busy machine: allow it three minutes.
win=
for _ in $(seq 900); do
  win=$(DISPLAY="$display" xdotool search --onlyvisible --name "Quelpa 2.0" 2>/dev/null | head -1 || true)
  [[ -n $win ]] && break
  sleep 0.2
done
[[ -n $win ]] || { cat "$work/program.log" >&2; echo "screenshot: the window did not appear" >&2; exit 1; }

picture() { DISPLAY="$display" import -window "$win" rgb:- 2>/dev/null | md5sum; }
settle() { # SECONDS: waits until the window has looked the same for a second
  local last='' now same=0
  for _ in $(seq $(($1 * 4))); do
    now=$(picture)
    if [[ $now == "$last" ]]; then
      ((++same >= 4)) && return 0
    else
      same=0
      last=$now
    fi
    sleep 0.25
  done
  echo "screenshot: the window kept changing" >&2
  return 1
}
press() { # CAPTION-INDEX: presses the button of the right-hand column (0 Info, 1 Dump)
  # The buttons are found in the window's picture: down a line of pixels
  # just inside the column's right-hand edge, each button is a light face
  # between two dark borders (their height follows the system's font, which
  # differs between Linux and wine). The caption stays clear of that line.
  local width y
  width=$(DISPLAY="$display" xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
  y=$(DISPLAY="$display" import -window "$win" -depth 8 ppm:- 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
magic, size, top, pixels = data.split(b"\n", 3)
w, h = map(int, size.split())
x, want = w - 14, int(sys.argv[1])
dark = [sum(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) < 3 * 205 for y in range(h // 2)]
runs, start = [], None
for y, d in enumerate(dark + [False]):
    if d and start is None:
        start = y
    elif not d and start is not None:
        runs.append((start, y - 1))
        start = None
faces = [(a[1] + b[0]) // 2 for a, b in zip(runs, runs[1:]) if b[0] - a[1] > 15]
print(faces[want] if want < len(faces) else "")
' "$1")
  # As the column is laid out on Linux, should the picture say nothing.
  [[ -n $y ]] || y=$((58 + $1 * 39))
  DISPLAY="$display" xdotool mousemove --window "$win" $((width - 30)) "$y" click 1
}
# At the top left (wine centres it), tall enough for what Info and Dump
# print together.
DISPLAY="$display" xdotool windowmove --sync "$win" 0 0 2>/dev/null ||
  DISPLAY="$display" xdotool windowmove "$win" 0 0
DISPLAY="$display" xdotool windowsize --sync "$win" 760 800 2>/dev/null ||
  DISPLAY="$display" xdotool windowsize "$win" 760 800
settle 20

# Info: the console fills with the reader's and the card's report.
shown=$(picture)
press 0
for _ in $(seq 100); do
  [[ $(picture) != "$shown" ]] && break
  sleep 0.2
done
settle 60

# Dump: the card is read, then the program asks where to save it.
before=$(visible_windows)
press 1
dialog=
for _ in $(seq 600); do
  dialog=$(comm -13 <(echo "$before") <(visible_windows) | head -1)
  [[ -n $dialog ]] && break
  sleep 0.2
done
[[ -n $dialog ]] || { cat "$work/program.log" >&2; echo "screenshot: Dump asked for no file" >&2; exit 1; }
sleep 1 # the dialog lists its folder
DISPLAY="$display" xdotool mousemove --window "$dialog" 20 20
DISPLAY="$display" xdotool windowfocus "$dialog" 2>/dev/null || true
# The proposed name selected whole (wine's edit box knows no Ctrl+A), then
# replaced.
DISPLAY="$display" xdotool key --clearmodifiers End shift+Home
DISPLAY="$display" xdotool type --delay 20 "$dump_path"
DISPLAY="$display" xdotool key Return
for _ in $(seq 300); do
  [[ -s $work/dump.pce ]] && break
  sleep 0.2
done
[[ -s $work/dump.pce ]] || { cat "$work/program.log" >&2; echo "screenshot: the dump was not saved" >&2; exit 1; }
# The mouse away from the buttons: no hover highlight in the picture.
DISPLAY="$display" xdotool mousemove 1000 750
settle 30

DISPLAY="$display" import -window "$win" "$out"
echo "screenshot: wrote $out"
