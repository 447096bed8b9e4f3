# Sourced by the MAME tests: run_mame MACHINE IMAGE WORK_DIR [FRAMES [ROWS]]
# runs IMAGE on MAME's `pce` (a PC Engine) or `tg16` (a TurboGrafx-16)
# without display or sound, with probe.lua, and leaves the probe's lines in
# WORK_DIR/probe.txt. MAME gets a home and folders of its own under WORK_DIR,
# so it never reads or writes the user's configuration. A missing MAME is a
# failure, not a skip.
mame_probe=$(dirname "${BASH_SOURCE[0]}")/probe.lua

find_mame() {
  # Debian installs it in the games folder, which root's PATH lacks.
  mame=$(command -v mame || echo /usr/games/mame)
  if [[ ! -x "$mame" ]]; then
    echo "FAIL: MAME is not installed (scripts/deps.sh test installs it)"
    exit 1
  fi
}

run_mame() {
  local machine=$1 image=$2 work=$3 frames=${4:-60} rows=${5:-0}
  find_mame
  mkdir -p "$work/home"
  rm -f "$work/probe.txt"
  # Run from the work folder: MAME puts whatever it writes beside it.
  (cd "$work" &&
    HOME="$work/home" XDG_CONFIG_HOME="$work/home" PROBE_OUT="$work/probe.txt" \
    PROBE_FRAMES=$frames PROBE_ROWS=$rows \
    timeout -k 2 60 "$mame" "$machine" -cart "$image" -noreadconfig \
      -homepath "$work/home" -cfg_directory "$work/home/cfg" \
      -nvram_directory "$work/home/nvram" -snapshot_directory "$work/home/snap" \
      -video none -sound none -nothrottle -skip_gameinfo -seconds_to_run 30 \
      -autoboot_script "$mame_probe" >"$work/mame.log" 2>&1)
  if [[ ! -s "$work/probe.txt" ]]; then
    echo "FAIL: MAME ($machine) ended without the probe's report; its output:"
    cat "$work/mame.log"
    exit 1
  fi
}
