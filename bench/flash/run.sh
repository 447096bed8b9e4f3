#!/usr/bin/env bash
# Flashing a 2.5 MiB image to an emulated V3 card over FUSE, as a whole
# `quelpa-cli flash` process, against a minimal writer replaying the same
# command files (and the same device reads) with plain system calls; then the
# CPU the program uses while it waits for an emulated 10-second erase.
# Usage: bench/flash/run.sh [BUILD_DIR] [RUNS]
# (configure BUILD_DIR with -DQUELPA_BUILD_BENCH=ON; Release is best)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-11}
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
    if grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo; then
      # Let the new emulator settle (first reads of its files) before timing.
      dd if="$mnt/VARNOKIO.DMP" of=/dev/null bs=512 count=1 iflag=direct status=none
      sleep 0.2
      return 0
    fi
    sleep 0.05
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

python3 - "$work/image.pce" <<'PY'
import sys
data = bytearray((i * 31 + (i >> 9)) & 0xFF for i in range(2621440))
open(sys.argv[1], "wb").write(data)
PY

# Every timed run gets a fresh, empty card (a new mount), so no run erases
# and both sides make exactly the recorded writes and reads.
start_emu --card=flash-v3 --key=0102030405060708
"$bench" record "$mnt" "$work/image.pce" "$work/flash.log"
stop_emu

flash_cmd="$cli flash --device $mnt $work/image.pce"
replay_cmd="$bench replay $mnt $work/flash.log"
ta=() tb=()
for ((i = 0; i < runs; i++)); do
  start_emu --card=flash-v3 --key=0102030405060708
  ta+=("$(run_once "$flash_cmd" "$work/peak")")
  stop_emu
  start_emu --card=flash-v3 --key=0102030405060708
  tb+=("$(run_once "$replay_cmd" "$work/peak")")
  stop_emu
done
mta=$(printf '%s\n' "${ta[@]}" | median)
mtb=$(printf '%s\n' "${tb[@]}" | median)
# The ratio pair by pair, so a drift of the machine's speed cancels out.
mr=$(for ((i = 0; i < runs; i++)); do awk -v a="${ta[$i]}" -v b="${tb[$i]}" 'BEGIN { print a / b }'; done | median)
echo "| what | quelpa-cli flash | replay | ratio of medians | median of pair ratios | goal |"
echo "|---|---|---|---|---|---|"
awk -v a="$mta" -v b="$mtb" -v r="$mr" -v n="$runs" 'BEGIN { printf "| 2.5 MiB to an empty V3 card over FUSE, %d runs | %.3f s | %.3f s | %.2f | %.2f | <= 1.05 |\n", n, a, b, a / b, r }'
if [[ -n "${BENCH_ROWS:-}" ]]; then   # for bench/run's table
  printf '%s\t%s\t%s\t-\t-\t1.05\n' "flash 2.5 MiB to an empty V3 card over FUSE vs replayed command files" \
    "$mta" "$mtb" >>"$BENCH_ROWS"
fi
echo "flash runs: ${ta[*]}"
echo "replay runs: ${tb[*]}"

# A used V1 card whose chip erase takes 10 s.
head -c 65536 /dev/zero >"$work/used.pce"
start_emu --card=flash-v1 --image="$work/used.pce" --erase-ms=10000
echo
"$bench" erase-cpu "$mnt" | tee "$work/cpu.txt"
echo "goal: <= 0.02 CPU s per wall s"
if [[ -n "${BENCH_ROWS:-}" ]]; then
  cpu=$(sed -n 's/.*, \([0-9.]*\) CPU s per wall s$/\1/p' "$work/cpu.txt")
  printf '%s\t%s\t-\t-\t-\t0.02\tCPU s per wall s\n' "CPU while waiting for a 10 s erase" "${cpu:-nan}" \
    >>"$BENCH_ROWS"
fi
