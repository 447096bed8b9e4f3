#!/usr/bin/env bash
# Installs what is missing, builds and starts the GUI.
#   ./run.sh                  the language of the system (or of the Language menu)
#   ./run.sh --language CODE  en, ja or zh_CN
#   ./run.sh --chinese        Simplified Chinese (places quelpa_chs.qm next to the program)
set -euo pipefail
cd "$(dirname "$0")"

qm=OFF
language=()
while (($#)); do
  case "$1" in
    --chinese) qm=ON ;;
    --language) language=(--language "${2:-}"); shift ;;
    --language=*) language=("$1") ;;
    -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh run

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "run.sh: start it from a desktop session, or under a virtual one: xvfb-run ./run.sh" >&2
  exit 1
fi

# Reuse build/ as ./test.sh left it; a first build is an optimised one.
type=()
[[ -f build/CMakeCache.txt ]] || type=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B build "${type[@]}" -DQUELPA_QM_NEXT_TO_EXE="$qm" >/dev/null
cmake --build build -j"$(nproc)" --target quelpa quelpa-emu

# Without a real reader/writer (a mounted removable volume labelled PCE... or
# GEN...), mount the emulated one with a V3 flash card holding a small
# program, and unmount it when the GUI ends.
emu_pid="" emu_dir=""
stop_emulator() {
  if [[ -n "$emu_pid" ]]; then
    kill -TERM "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  [[ -n "$emu_dir" ]] && rmdir "$emu_dir/mnt" "$emu_dir" 2>/dev/null || true
}
# Captured, not piped into grep -q: under pipefail lsblk could die of
# SIGPIPE when grep stops at its match.
volumes=$(lsblk -rno RM,LABEL,MOUNTPOINT 2>/dev/null || true)
if grep -Eq '^1 (PCE|GEN)[^ ]* [^ ]' <<<"$volumes"; then
  echo "run.sh: using the attached reader/writer"
else
  emu_dir=$(mktemp -d)
  mkdir "$emu_dir/mnt"
  trap stop_emulator EXIT
  build/bin/quelpa-emu "$emu_dir/mnt" --card=flash-v3 --demo-image &
  emu_pid=$!
  for _ in $(seq 50); do
    grep -q " $emu_dir/mnt .* fuse.quelpa-emu " /proc/self/mountinfo && break
    sleep 0.1
  done
  if ! grep -q " $emu_dir/mnt .* fuse.quelpa-emu " /proc/self/mountinfo; then
    echo "run.sh: could not mount the emulated reader/writer (needs /dev/fuse and fuse3); starting without it" >&2
    stop_emulator
    emu_pid="" emu_dir=""
  fi
fi

build/bin/quelpa "${language[@]}"
