#!/usr/bin/env bash
# Flashing a 2.5 MiB image to an emulated V3 card over FUSE, as a whole
# `quelpa-cli flash` process, against a minimal writer replaying the same
# command files (and the same device reads) with plain system calls; then the
# CPU the program uses while it waits for an emulated 10-second erase.
# Usage: bench/flash/run.sh [BUILD_DIR] [RUNS]
# (configure BUILD_DIR with -DQUELPA_BUILD_BENCH=ON; Release is best)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-5}
emu=$build/bin/quelpa-emu
cli=$build/bin/quelpa-cli
bench=$build/bin/bench_flash
for exe in "$emu" "$cli" "$bench"; do
  [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
done

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"
emu_pid=
start_emu() {
  "$emu" "$mnt" "$@" >"$work/emu.log" 2>&1 &
  emu_pid=$!
  for _ in $(seq 50); do
    grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo && return 0
    sleep 0.1
  done
  cat "$work/emu.log" >&2
  exit 1
}
stop_emu() {
  [[ -n $emu_pid ]] || return 0
  kill "$emu_pid" 2>/dev/null || true
  wait "$emu_pid" 2>/dev/null || true
  emu_pid=
}
cleanup() {
  stop_emu
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../lib.sh"

# The image starts with 1 KiB of 0xFF, so the card reads empty before every
# run and no run erases: each one writes the same bytes over themselves.
python3 - "$work/image.pce" <<'PY'
import sys
data = bytearray((i * 31 + (i >> 9)) & 0xFF for i in range(2621440))
data[:1024] = b"\xff" * 1024
open(sys.argv[1], "wb").write(data)
PY

start_emu --card=flash-v3 --key=0102030405060708
"$bench" record "$mnt" "$work/image.pce" "$work/flash.log"
echo "recorded $(grep -ac '^W CMD.CMD' "$work/flash.log" || true) CMD.CMD writes"

echo "| what | quelpa-cli flash | replay | ratio | peak | replay peak | ratio | goal |"
echo "|---|---|---|---|---|---|---|---|"
compare "2.5 MiB to a V3 card over FUSE" "$cli flash --device $mnt $work/image.pce" \
  "$bench replay $mnt $work/flash.log" "$runs" 1.05
stop_emu

# A used V1 card whose chip erase takes 10 s.
head -c 65536 /dev/zero >"$work/used.pce"
start_emu --card=flash-v1 --image="$work/used.pce" --erase-ms=10000
echo
"$bench" erase-cpu "$mnt"
echo "goal: <= 0.02 CPU s per wall s"
