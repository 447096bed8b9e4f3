#!/usr/bin/env bash
# Whole-process timing: quelpa-cli convert of a 3 MiB image side by side with
# cp of the same file.
# - To a new file: convert writes a temporary file and renames it into place
#   without flushing it (there is no old content a crash could cost); cp
#   writes the file in place. Both targets are removed before every run.
# - Over an existing file: convert flushes the temporary file to the disk
#   before the rename, so a crash never leaves a cut-off file where a good one
#   was; compared with cp, and with cp followed by sync -d of the copy.
#   bench/convert/run.sh BUILD_DIR [RUNS]
# Build first, optimised:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELPA_BUILD_BENCH=ON
#   cmake --build build-release -j2
set -euo pipefail
build="${1:?build directory}"
runs="${2:-20}"
cli="$build/bin/quelpa-cli"
[[ -x "$cli" ]] || { echo "no $cli; build first" >&2; exit 1; }
source "$(dirname "$0")/../lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A 3 MiB plain-form image: reset vector 0xE000 and SEI at offset 0.
head -c $((3 << 20)) /dev/urandom >"$work/in.pce"
printf '\x78' | dd of="$work/in.pce" bs=1 seek=0 conv=notrunc status=none
printf '\x00\xe0' | dd of="$work/in.pce" bs=1 seek=$((0x1FFE)) conv=notrunc status=none

echo "| what | A | B | wall A/B | peak A | peak B | peak A/B | goal |"
echo "|---|---|---|---|---|---|---|---|"
compare "convert 3 MiB to a new file vs cp" \
  "sh -c 'rm -f $work/new.pce && exec $cli convert $work/in.pce $work/new.pce --to tgx'" \
  "sh -c 'rm -f $work/cp.pce && exec cp $work/in.pce $work/cp.pce'" "$runs" 1.5
compare "convert 3 MiB over a file vs cp" "$cli convert $work/in.pce $work/out.pce --to tgx --force" \
  "cp $work/in.pce $work/cpo.pce" "$runs" "-"
compare "convert 3 MiB over a file vs cp + sync -d" \
  "$cli convert $work/in.pce $work/out.pce --to tgx --force" \
  "sh -c 'cp $work/in.pce $work/cps.pce && sync -d $work/cps.pce'" "$runs" 1.5
