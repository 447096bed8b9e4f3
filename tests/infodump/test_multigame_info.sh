#!/usr/bin/env bash
# A multi-game image built from the test games, on an emulated V3 flash card:
# the Info report lists the games of its table.
#   test_multigame_info.sh QUELPA_EMU QUELPA_CLI FIXTURE_TOOL GAMES_DIR WORK_DIR
set -euo pipefail
EMU="$1"; CLI="$2"; FIXTURE="$3"; GAMES="$4"; WORK="$5"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/games"
for g in red green white; do
  [ -f "$GAMES/testgame_$g.bin" ] || { echo "skipped: the test games were not built (cc65)"; exit 77; }
done
cp "$GAMES/testgame_red.bin" "$WORK/games/alpha.pce"
cp "$GAMES/testgame_green.bin" "$WORK/games/Bravo.pce"
cp "$GAMES/testgame_white.bin" "$WORK/games/charlie-3.pce"
"$FIXTURE" multigame "$WORK/games" "$WORK/multi.pce" >"$WORK/table.txt"
[ -s "$WORK/table.txt" ] || fail "no games in $GAMES"
emu_start "$WORK/mnt" --card=flash-v3 --capacity=8M --image="$WORK/multi.pce"
QUELPA_DEVICE="$WORK/mnt" "$CLI" info 2>/dev/null | sed 's/ *$//' >"$WORK/info.txt"
{
  printf '%s\n' "Reader/writer: $(realpath "$WORK/mnt") (PCE_EMU)" '--Device information--' 'Device: PCE_PCB02_FW301' '' \
    '--Flash cart information--' 'Flash type: V3(support sf2).' \
    'Capacity: 8192 KiB, as the chip answers the CFI query.' '' \
    '--Cartridge information--' 'Title name: MultiGames'
  cat "$WORK/table.txt"
  printf '%s\n' 'Type: PCE Cartridge' '' ''
} >"$WORK/expected.txt"
diff "$WORK/expected.txt" "$WORK/info.txt" >&2 || fail "Info report of the multi-game card"
echo "multi-game card info: ok ($(wc -l <"$WORK/table.txt") games)"
