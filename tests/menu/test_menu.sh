#!/usr/bin/env bash
# Runs a multi-game image with the built-in menu in mednafen under Xvfb and
# checks the screen: the menu must list the three test games (compared with a
# reference crop of the screen), holding "down" must move the cursor, and RUN
# must end in the jump through the reset vector.
#   test_menu.sh MAKE_IMAGE TEST_GAME_DIR REFERENCE_DIR pce|tgx-console WORK_DIR
# tgx-console runs the TurboGrafx-16 image as that console's CPU reads it
# (mednafen takes images in the plain form only).
# With UPDATE_REFERENCE=1 missing reference crops are written instead.
set -u
make_image=$1 game_dir=$2 ref_dir=$3 mode=$4 work=$5

mednafen=$(command -v mednafen || echo /usr/games/mednafen)
for tool in "$mednafen" Xvfb xdotool convert compare timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work/games" "$work/home"
cp "$game_dir/testgame_red.bin" "$work/games/alpha.pce"
cp "$game_dir/testgame_green.bin" "$work/games/Bravo.pce"
cp "$game_dir/testgame_white.bin" "$work/games/charlie-3.pce"
cp "$game_dir/testgame_white.bin" "$work/games/notes.txt"
"$make_image" "$work/games" "$work/image.pce" "$mode" || { echo "FAIL: image not built"; exit 1; }

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT

# A free display of our own: Xvfb picks the number and tells it through fd 3.
exec 3>"$work/display"
timeout -k 2 40 Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

export MEDNAFEN_HOME="$work/home"
timeout -k 2 30 "$mednafen" -sound 0 -video.driver softfb -video.fs 0 "$work/image.pce" \
  >"$work/mednafen.log" 2>&1 &
pids+=($!)

# Takes a snapshot (F9) and prints its file once it is written.
last_snap=""
snapshot() {
  local before after
  before=$(ls "$MEDNAFEN_HOME/snaps" 2>/dev/null | grep -c png)
  xdotool mousemove 10 10 key F9 2>/dev/null
  for _ in $(seq 20); do
    after=$(ls "$MEDNAFEN_HOME/snaps" 2>/dev/null | grep -c png)
    if ((after > before)); then
      last_snap=$(ls -t "$MEDNAFEN_HOME"/snaps/*.png | head -1)
      sleep 0.05
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The header and the list rows with the cursor column, 8 pixels a character.
crop() { convert "$1" -crop 264x64+0+0 +repage "$2"; }
differs() { # prints the number of differing pixels
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# Waits until the screen shows the reference crop $1 (up to $2 tries).
expect_screen() {
  local ref=$ref_dir/$1 tries=$2 n=unknown
  for _ in $(seq "$tries"); do
    if snapshot; then
      crop "$last_snap" "$work/crop.png"
      if [[ ! -f "$ref" && "${UPDATE_REFERENCE:-}" == 1 ]]; then
        cp "$work/crop.png" "$ref"
        cp "$last_snap" "$work/full_$1"
        echo "wrote $ref"
        return 0
      fi
      n=$(differs "$work/crop.png" "$ref")
      [[ "$n" == 0 ]] && { cp "$last_snap" "$work/full_$1"; return 0; }
    fi
    sleep 0.2
  done
  echo "FAIL: the screen does not show $1 (last: $last_snap, $n pixels differ)"
  return 1
}

expect_screen "$mode.png" 40 || exit 1
cp "$work/crop.png" "$work/before.png"

# "down" is S on mednafen's default pad; held for a few frames, short of the
# menu's key repeat.
xdotool mousemove 10 10 keydown s; sleep 0.1; xdotool keyup s
expect_screen "${mode}_down.png" 20 || exit 1
n=$(differs "$work/before.png" "$work/crop.png")
[[ "$n" != 0 ]] || { echo "FAIL: the cursor did not move"; exit 1; }

# RUN starts the chosen game: the register writes go to the card (mednafen
# has no register block, so the window stays on the menu) and the menu jumps
# through the reset vector, which restarts the menu with the cursor on top.
xdotool mousemove 10 10 keydown Return; sleep 0.1; xdotool keyup Return
expect_screen "$mode.png" 20 || { echo "FAIL: RUN did not jump through the reset vector"; exit 1; }
echo "ok: menu shown, cursor moved, RUN restarted through the reset vector ($mode)"
