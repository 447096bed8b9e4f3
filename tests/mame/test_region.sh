#!/usr/bin/env bash
# The region check and its patch on MAME's two consoles.
#   test_region.sh QUELPA_CLI REGION_CARD CASE WORK_DIR
# REGION_CARD is the test card built from menu/regioncard.s (plain form): it
# leaves "RUN!" in work RAM when it gets past the region check and "STOP"
# when the check stops it. CASE names a row of the table below: how the
# image is made from the card, then MACHINE=MARK pairs for what must happen.
set -u
cli=$1 card=$2 case_name=$3 work=$4
source "$(dirname "$0")/mame.sh"

RUN=52554E21 STOP=53544F50

# case | conversions applied in turn ("-" for none) | expectations
cases=(
  "as-built        | -                                    | pce=$STOP tg16=$RUN"
  "patched         | --region-free                        | pce=$RUN tg16=$RUN"
  "tgx-form        | --to=tgx                             | pce=$STOP tg16=$RUN"
  "patched-in-tgx  | --to=tgx,--region-free               | pce=$RUN tg16=$RUN"
  "tgx-to-pce      | --to=tgx;--to=pce,--region-free      | pce=$RUN tg16=$RUN"
  "round-trip      | --region-free;--to=tgx;--to=pce      | pce=$RUN tg16=$RUN"
)

row=""
for c in "${cases[@]}"; do
  name=$(echo "${c%%|*}" | tr -d ' ')
  [[ "$name" == "$case_name" ]] && row=$c
done
[[ -n "$row" ]] || { echo "FAIL: no case '$case_name'"; exit 1; }
IFS='|' read -r _ steps expect <<<"$row"
steps=$(echo "$steps" | tr -d ' ')

rm -rf "$work"
mkdir -p "$work"
image="$work/card.pce"
cp "$card" "$image"
if [[ "$steps" != - ]]; then
  IFS=';' read -ra conversions <<<"$steps"
  n=0
  for conv in "${conversions[@]}"; do
    n=$((n + 1))
    IFS=',' read -ra opts <<<"$conv"
    "$cli" convert "$image" "$work/step$n.pce" "${opts[@]}" >"$work/convert$n.log" 2>&1 ||
      { echo "FAIL: convert ${opts[*]}"; cat "$work/convert$n.log"; exit 1; }
    cat "$work/convert$n.log"
    image="$work/step$n.pce"
  done
fi

status=0
for e in $expect; do
  machine=${e%%=*} want=${e#*=}
  run_mame "$machine" "$image" "$work/$machine" 30
  got=$(awk '$1 == "mark" { print $2 }' "$work/$machine/probe.txt")
  if [[ "$got" == "$want" ]]; then
    echo "ok: $case_name on $machine left $got"
  else
    echo "FAIL: $case_name on $machine left $got, not $want"
    cat "$work/$machine/probe.txt"
    status=1
  fi
done
exit $status
