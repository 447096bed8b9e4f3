#!/usr/bin/env bash
# Mounts the emulated reader/writer (quelpa-emu, a V3 flash card) and times,
# as whole processes, the device link's file I/O against plain dd doing the
# same I/O:
#   - 320 CMD.CMD files of 17 OP_WRITE_V3 blocks (2.5 MiB of flash pieces),
#     written and fsync'ed one by one;
#   - 2.5 MiB of DUMP.ROM read in 32 KiB uncached pieces.
# Usage: bench/device_io/run.sh [BUILD_DIR] [RUNS]
# (configure BUILD_DIR with -DQUELPA_BUILD_BENCH=ON; Release is best)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-5}
emu=$build/bin/quelpa-emu
bench=$build/bin/bench_device_io
for exe in "$emu" "$bench"; do
  [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
done

mnt=$(mktemp -d)
work=$(mktemp -d)
"$emu" "$mnt" --card=flash-v3 --key=0102030405060708 --erase-ms=1 >"$work/emu.log" 2>&1 &
emu_pid=$!
cleanup() {
  kill "$emu_pid" 2>/dev/null || true
  wait "$emu_pid" 2>/dev/null || true
  rmdir "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do
  grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo && break
  sleep 0.1
done
grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo || { cat "$work/emu.log" >&2; exit 1; }

source "$(dirname "$0")/../lib.sh"

# The blocks of one flash piece as the program writes them, for dd.
"$bench" flash "$mnt" 1 >/dev/null
dd if="$mnt/CMD.CMD" of="$work/piece.cmd" bs=8704 count=1 status=none

dd_writes="bash -c 'for i in \$(seq 320); do dd if=$work/piece.cmd of=$mnt/CMD.CMD bs=8704 count=1 conv=fsync status=none; done'"
# 2.5 MiB: the 1 MiB card space twice, then its first half.
dd_reads="bash -c 'for n in 32 32 16; do dd if=$mnt/DUMP.ROM of=/dev/null bs=32768 count=\$n iflag=direct status=none; done'"

echo "| what | device link | dd | ratio | peak | dd peak | ratio | goal |"
echo "|---|---|---|---|---|---|---|---|"
# The device link writes from one process, dd needs one process per file:
# the floor for later comparisons, not a goal to meet.
compare "320 CMD.CMD files of 17 blocks, each synced" "$bench flash $mnt 320" "$dd_writes" "$runs" 1.0
compare "2.5 MiB of DUMP.ROM in 32 KiB uncached pieces" "$bench dump $mnt" "$dd_reads" "$runs" 1.5

echo
echo "CMD.CMD write modes, 320 files of 8704 bytes inside one process:"
for mode in plain fsync osync direct; do
  "$bench" write-raw "$mnt" "$mode" 320
done
