# Shared helpers for the benchmark scripts: whole-process timings with
# /usr/bin/time, alternating the two commands run by run, medians compared.

# The programs' learned card checksums stay in the benchmark's folder.
if [[ -n ${work:-} ]]; then
  export XDG_DATA_HOME="$work/xdg-data"
fi

# median of the numbers on stdin
median() { sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# run_once "COMMAND" FILE: prints the wall seconds (nanosecond clock); the
# peak memory in KiB goes to FILE.
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -o "$2.t" -f '%M' bash -c "exec $1" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  tail -1 "$2.t" >"$2"; rm -f "$2.t"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }'
}

# compare LABEL "COMMAND A" "COMMAND B" RUNS GOAL
# Prints one table row: label | A median s | B median s | ratio | A peak KiB | B peak KiB | ratio | goal
# A is ours, B its floor. With BENCH_ROWS set (bench/run does), the same
# figures are also appended to that file as one tab-separated line:
# label, A s, B s, A KiB, B KiB, goal.
compare() {
  local label="$1" a="$2" b="$3" runs="$4" goal="$5"
  local ta=() tb=() ma=() mb=() out tmp
  tmp=$(mktemp)
  bash -c "$a" >/dev/null 2>&1 || true   # warm-up
  bash -c "$b" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    ta+=("$(run_once "$a" "$tmp")"); ma+=("$(cat "$tmp")")
    tb+=("$(run_once "$b" "$tmp")"); mb+=("$(cat "$tmp")")
  done
  rm -f "$tmp"
  local mta mtb mma mmb
  mta=$(printf '%s\n' "${ta[@]}" | median); mtb=$(printf '%s\n' "${tb[@]}" | median)
  mma=$(printf '%s\n' "${ma[@]}" | median); mmb=$(printf '%s\n' "${mb[@]}" | median)
  awk -v l="$label" -v ta="$mta" -v tb="$mtb" -v ma="$mma" -v mb="$mmb" -v g="$goal" 'BEGIN {
    rt = (tb > 0) ? ta / tb : 0; rm = (mb > 0) ? ma / mb : 0;
    printf "| %s | %.3f s | %.3f s | %.2f | %d KiB | %d KiB | %.2f | <= %s |\n", l, ta, tb, rt, ma, mb, rm, g }'
  if [[ -n "${BENCH_ROWS:-}" ]]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$mta" "$mtb" "$mma" "$mmb" "$goal" >>"$BENCH_ROWS"
  fi
}
