#!/usr/bin/env bash
# The DAT window match of an unknown card's 1 MiB against a DAT of 200000
# entries of 20000 distinct sizes, beside the same match with no DAT, and
# reading such a kept DATs file back (in-process medians).
#   bench/dats/run.sh BUILD_DIR [RUNS]
# Goal: the match costs a small fraction of reading the window from a card
# (about a second): under 0.05 s.
set -euo pipefail
build="${1:?build directory (configured with -DQUELPA_BUILD_BENCH=ON)}"
runs="${2:-11}"
echo "| what | A | B | wall A/B | peak A | peak B | peak A/B | goal |"
echo "|---|---|---|---|---|---|---|---|"
"$build/bin/bench_dat_window" "$runs" | while IFS=$'\t' read -r label ours floor goal unit; do
  ratio=- fl=- gl=-
  if [[ $floor != - ]]; then
    ratio=$(awk -v a="$ours" -v b="$floor" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }')
    fl="$floor $unit"
  fi
  [[ $goal != - ]] && gl="<= $goal $unit"
  echo "| $label | $ours $unit | $fl | $ratio | - | - | - | $gl |"
  if [[ -n ${BENCH_ROWS:-} ]]; then
    printf '%s\t%s\t%s\t-\t-\t%s\t%s\n' "$label" "$ours" "$floor" "$goal" "$unit" >>"$BENCH_ROWS"
  fi
done
