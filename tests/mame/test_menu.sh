#!/usr/bin/env bash
# A multi-game image with the built-in menu on MAME: `pce` runs the PC Engine
# image, `tg16` the TurboGrafx-16 image as the builder writes it (bit-reversed;
# MAME puts it back in order when it loads it). After two seconds the menu's
# screen must hold its title, naming the console it was built for, and the
# three test games, the cursor on the first.
#   test_menu.sh MAKE_IMAGE TEST_GAME_DIR pce|tg16 WORK_DIR
set -u
make_image=$1 game_dir=$2 machine=$3 work=$4
source "$(dirname "$0")/mame.sh"

case $machine in
  pce) form=pce title="PC ENGINE" ;;
  tg16) form=tgx title="TURBOGRAFX-16" ;;
  *) echo "FAIL: no machine '$machine'"; exit 1 ;;
esac

rm -rf "$work"
mkdir -p "$work/games"
cp "$game_dir/testgame_red.bin" "$work/games/alpha.pce"
cp "$game_dir/testgame_green.bin" "$work/games/Bravo.pce"
cp "$game_dir/testgame_white.bin" "$work/games/charlie-3.pce"
"$make_image" "$work/games" "$work/image.pce" "$form" || { echo "FAIL: image not built"; exit 1; }

run_mame "$machine" "$work/image.pce" "$work/run" 120 8

expected=(
  "row 1  MULTI-GAME MENU - $title"
  "row 4  >  1 ALPHA"
  "row 5     2 BRAVO"
  "row 6     3 CHARLIE-3"
)
status=0
for line in "${expected[@]}"; do
  if ! sed 's/ *$//' "$work/run/probe.txt" | grep -qxF "$line"; then
    echo "FAIL: the screen lacks '$line'"
    status=1
  fi
done
if ((status)); then
  cat "$work/run/probe.txt"
else
  echo "ok: the menu lists the three games on $machine"
fi
exit $status
