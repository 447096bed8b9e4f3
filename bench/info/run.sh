#!/usr/bin/env bash
# Info of a card the first block does not name, over FUSE: quelpa-cli info
# (which reads the whole card as a dump does and names it by its contents)
# against quelpa-cli dump of the same unknown 1 MiB card in the same run; and
# Info of a card named from the learned checksums against Info of a card the
# built-in table names from its first block.
#   bench/info/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR needs quelpa-cli, quelpa-emu and the tests' infodump_fixture.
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
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# emu_mount NAME IMAGE: quelpa-emu with IMAGE at $work/NAME.
emu_mount() {
  mkdir "$work/$1"
  "$emu" "$work/$1" --image="$2" >"$work/$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    grep -q " $work/$1 .*quelpa-emu:" /proc/self/mountinfo && return 0
    sleep 0.1
  done
  cat "$work/$1.log" >&2
  exit 1
}

source "$(dirname "$0")/../lib.sh"
# An empty learned table for the unknown card, kept apart from the one below.
export XDG_DATA_HOME="$work/unknown-data"

# A made-up 1 MiB card that is in no list: Info reads all of it.
head -c 1048576 /dev/urandom >"$work/unknown.pce"
printf '\x00\xe0' | dd of="$work/unknown.pce" bs=1 seek=8190 conv=notrunc status=none
emu_mount unknown "$work/unknown.pce"
"$fixture" forged 0x80000 pce "$work/forged.pce" >/dev/null
emu_mount forged "$work/forged.pce"
# The same size and layout as the forged card, named from its first block.
"$fixture" known 0 "$work/known.pce"
emu_mount known "$work/known.pce"

"$cli" --device "$work/unknown" info >"$work/check.txt" 2>/dev/null
grep -q '^Not in the card list' "$work/check.txt" || { cat "$work/check.txt" >&2; exit 1; }

info_unknown="$cli --device $work/unknown info"
dump_unknown="bash -c 'rm -f $work/out.pce; exec $cli --device $work/unknown dump $work/out.pce'"

echo "| what | ours | floor | ratio | peak | floor peak | ratio | goal |"
echo "|---|---|---|---|---|---|---|---|"
compare "Info of an unknown 1 MiB card vs its dump" "$info_unknown" "$dump_unknown" "$runs" 1.05

# Learn the forged card once, then time Info served from the learned table.
export XDG_DATA_HOME="$work/learned-data"
"$cli" --device "$work/forged" info >/dev/null 2>&1
"$cli" --device "$work/forged" info --json 2>/dev/null | grep -q '"identified_by": "learned"' \
  || { echo "the forged card was not learned" >&2; exit 1; }
compare "Info of a learned card vs a first-block card" "$cli --device $work/forged info" \
  "$cli --device $work/known info" "$runs" 1.1
