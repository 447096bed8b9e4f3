#!/usr/bin/env bash
# Dump of a 2.5 MiB banked card over FUSE: quelpa-cli dump against quelpa-emu,
# timed as whole processes side by side with dd doing the same DUMP.ROM reads
# through the same mount (the 1 KiB header, 1 MiB from 0, then three times
# 512 KiB from 0x80000, uncached in 32 KiB pieces).
#   bench/dump/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR needs quelpa-cli, quelpa-emu and the tests' infodump_fixture
# (which makes the card image); a Release build gives the fairest figures.
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-10}
emu=$build/bin/quelpa-emu
cli=$build/bin/quelpa-cli
fixture=$build/bin/infodump_fixture
for exe in "$emu" "$cli" "$fixture"; do
  [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
done

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"
"$fixture" banked "$work/card.pce"
"$emu" "$mnt" --image="$work/card.pce" >"$work/emu.log" 2>&1 &
emu_pid=$!
cleanup() {
  kill "$emu_pid" 2>/dev/null || true
  wait "$emu_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do
  grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo && break
  sleep 0.1
done
grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo || { cat "$work/emu.log" >&2; exit 1; }

source "$(dirname "$0")/../lib.sh"

# A new output file each run: replacing an existing one adds a flush to the
# disk, which is the safe write's cost and not the device's.
dump="bash -c 'rm -f $work/out.pce; exec $cli --device $mnt dump $work/out.pce'"
rom=$mnt/DUMP.ROM
dd_reads="bash -c 'dd if=$rom of=/dev/null bs=1024 count=1 iflag=direct status=none;
  dd if=$rom of=/dev/null bs=32k count=32 iflag=direct status=none;
  for k in 1 2 3; do dd if=$rom of=/dev/null bs=32k skip=16 count=16 iflag=direct status=none; done'"

"$cli" --device "$mnt" dump "$work/check.pce" >/dev/null 2>&1
cmp -s "$work/check.pce" "$work/card.pce" || { echo "the dump does not match the card" >&2; exit 1; }

echo "| what | quelpa-cli dump | dd | ratio | peak | dd peak | ratio | goal |"
echo "|---|---|---|---|---|---|---|---|"
compare "2.5 MiB banked card over FUSE" "$dump" "$dd_reads" "$runs" 1.05
