#!/usr/bin/env bash
# Times building a 63-game image (63 files of 128 KiB, 8 MiB out) against
# `cat` of the same files into one file, as whole processes, side by side.
#   bench/multirom/run.sh BUILD_DIR [RUNS]
# Needs a build with -DQUELPA_BUILD_BENCH=ON. Goal: builder <= 1.5 x cat.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-10}
tool=$build/bin/bench_multirom
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/games"
# Random 128 KiB games with a plain reset vector ($E000), so none is converted.
for i in $(seq -w 1 63); do
  { head -c 8190 /dev/urandom; printf '\x00\xe0'; head -c $((131072 - 8192)) /dev/urandom; } \
    > "$work/games/game$i.pce"
done

t_build=0 t_cat=0
now() { date +%s%N; }
for _ in $(seq "$runs"); do
  a=$(now); "$tool" "$work/games" "$work/out.pce"; b=$(now)
  cat "$work"/games/*.pce > "$work/cat.pce"; c=$(now)
  t_build=$((t_build + b - a)); t_cat=$((t_cat + c - b))
done
echo "builder: $((t_build / runs / 1000)) us per image"
echo "cat:     $((t_cat / runs / 1000)) us per image"
awk -v a="$t_build" -v b="$t_cat" 'BEGIN { printf "ratio builder/cat: %.2f\n", a / b }'
