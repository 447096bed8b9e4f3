#!/usr/bin/env bash
# Whole-process timing: quelpa-cli convert of a 3 MiB image side by side with
# cp of the same file, and with cp followed by a flush of the copy to disk
# (convert flushes its output before renaming it into place; cp does not).
# Usage: bench/convert/run.sh [BUILD_DIR] [RUNS]
# Build first, preferably optimised:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELPA_BUILD_BENCH=ON
#   cmake --build build-release -j2
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-release}"
runs="${2:-20}"
cli="$build/bin/quelpa-cli"
[[ -x "$cli" ]] || { echo "no $cli; build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A 3 MiB plain-form image: reset vector 0xE000 and SEI at offset 0.
head -c $((3 << 20)) /dev/urandom >"$work/in.pce"
printf '\x78' | dd of="$work/in.pce" bs=1 seek=0 conv=notrunc status=none
printf '\x00\xe0' | dd of="$work/in.pce" bs=1 seek=$((0x1FFE)) conv=notrunc status=none

now() { date +%s%N; }
# Runs each command once per round, in turn, and records its wall time in µs.
declare -a t_convert t_cp t_cpsync
for ((i = 0; i < runs + 1; i++)); do
  a=$(now); "$cli" convert "$work/in.pce" "$work/out.pce" --to tgx >/dev/null; b=$(now)
  cp "$work/in.pce" "$work/cp.pce"; c=$(now)
  cp "$work/in.pce" "$work/cps.pce" && sync -d "$work/cps.pce"; d=$(now)
  ((i == 0)) && continue # warm-up
  t_convert+=($(((b - a) / 1000))); t_cp+=($(((c - b) / 1000))); t_cpsync+=($(((d - c) / 1000)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
mc=$(median "${t_convert[@]}"); mp=$(median "${t_cp[@]}"); ms=$(median "${t_cpsync[@]}")
echo "runs: $runs, image: 3 MiB, medians of whole-process wall time"
printf '  quelpa-cli convert --to tgx  %6d us\n' "$mc"
printf '  cp                           %6d us   convert/cp       %.2f\n' "$mp" "$(awk "BEGIN {print $mc/$mp}")"
printf '  cp + sync -d                 %6d us   convert/cp+sync  %.2f\n' "$ms" "$(awk "BEGIN {print $mc/$ms}")"
