#!/usr/bin/env bash
# What a user waits for: each operation as a whole quelpa-cli process against
# quelpa-emu with its time model on (a USB full-speed mass-storage link and
# the flash chip's own times), beside its floor computed from the same model:
#   floor = bytes that must cross the link / bandwidth
#         + mass-storage commands they take x the cost of a command
#         + the chip time of the sectors that must change
# and a flash's floor is that of its best plan: the sector erases of the
# sectors that change and their writes, or (where the card reads empty past
# the image) reading past it, one chip erase and the writing of every sector.
# Every operation runs once (the model's sleeps dominate, so the machine's
# load moves the ratios little); the reflash rows run beside --full-erase on
# the same card in the same run.
#   bench/timing/run.sh [BUILD_DIR] [RUNS]   (RUNS is ignored: one run each)
# TODAY_CLI=PATH: a quelpa-cli built from the procedure before this one (it
# erases the whole range and writes everything); each flash row then also
# times it on the same card.
# READS_ONLY=1 runs only the Dump and Info rows.
# TIME_SCALE=F (default 1) runs the whole model F times as fast; the floors
# scale with it, the program's own CPU time does not, so ratios at F < 1 are
# somewhat higher than at F = 1.
set -euo pipefail

build=$(realpath "${1:-build}")
emu=$build/bin/quelpa-emu
cli=$build/bin/quelpa-cli
fixture=$build/bin/infodump_fixture
for exe in "$emu" "$cli" "$fixture"; do
  [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
done

# The model's figures (the usb-full-speed profile), passed on explicitly so
# the floors below use exactly what the emulator does.
scale=${TIME_SCALE:-1}
bw=1000000          # bytes/s
req_us=1000         # per mass-storage command
unit=122880         # bytes per command at most
prog_us=7           # per programmed byte
sector_ms=1000      # 64 KiB sector erase
capacity=8388608    # the emulated card (the default 8 MiB)
chip_ms=$((capacity / 65536 * sector_ms))  # chip erase: its sectors' erases added up
restart_ms=4000     # the device away after a restart
model=(--timing=usb-full-speed --link-bytes-per-s=$bw --request-us=$req_us
       --transfer-bytes=$unit --program-us=$prog_us --sector-erase-ms=$sector_ms
       --erase-ms=$chip_ms --time-scale="$scale" --key=0102030405060708)

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"
emu_pid=
start_emu() {
  "$emu" "$mnt" "${model[@]}" "$@" >"$work/emu.log" 2>&1 &
  emu_pid=$!
  for _ in $(seq 100); do
    if grep -q " $mnt .*quelpa-emu:" /proc/self/mountinfo; then
      return 0
    fi
    sleep 0.05
  done
  cat "$work/emu.log" >&2
  exit 1
}
stop_emu() {
  [[ -n $emu_pid ]] || return 0
  kill "$emu_pid" 2>/dev/null || true
  wait "$emu_pid" 2>/dev/null || true
  emu_pid=
  sed -n 's/^quelpa-emu: link: /    link: /p' "$work/emu.log" >>"$work/pending.txt"
}
cleanup() {
  stop_emu
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/xdg-data"

# wall seconds of a command
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -o "$work/cpu.txt" -f '%U %S' bash -c "$1" >"$work/last.out" 2>&1 ||
    { echo "failed: $1" >&2; cat "$work/last.out" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'
  # The program's CPU time beside the wall time, for the rows' details.
  awk -v a="$start" -v b="$end" '{ w = (b - a) / 1e9
    printf "    program CPU: %.2f s in %.1f s (%.3f CPU s per wall s)\n", $1 + $2, w, ($1 + $2) / w }' \
    "$work/cpu.txt" >>"$work/pending.txt"
  grep -h -e 'Erase finish' -e 'Sectors changed' "$work/last.out" | sed 's/^/    /' >>"$work/pending.txt" || true
}

# floor KIND ...: seconds, from the model (python does the arithmetic)
floor() {
  python3 - "$scale" "$bw" "$req_us" "$unit" "$prog_us" "$sector_ms" "$chip_ms" "$restart_ms" "$@" <<'PY'
import math, sys
scale, bw, req_us, unit, prog_us, sector_ms, chip_ms, restart_ms = map(float, sys.argv[1:9])
kind, args = sys.argv[9], [float(a) for a in sys.argv[10:]]
WINDOW, PIECE = 1048576, 8192
def read(n):   # n bytes read through 1 MiB windows
    windows = math.ceil(n / WINDOW)
    cmds = sum(math.ceil(min(WINDOW, n - w * WINDOW) / unit) for w in range(windows))
    return n / bw + cmds * req_us / 1e6
def write(n):  # n image bytes in 8 KiB pieces, each one command file: a write and a close
    return n / bw + math.ceil(n / PIECE) * 2 * req_us / 1e6 + n * prog_us / 1e6
if kind == "read":  # image bytes[, reads of them]
    t = read(args[0]) * (args[1] if len(args) > 1 else 1)
elif kind == "flash":  # image bytes, bytes written, sectors erased[, bytes past the image]
    size, written, erased = args[:3]
    # compare before (the blank check covers the range), erase and write, read back
    erase = write(written) + erased * sector_ms / 1000
    if erased > 0 and len(args) > 3:
        # The best plan: a chip erase where it is quicker, seeing the card
        # empty past the image first.
        erase = min(erase, read(args[3]) + chip_ms / 1000 + write(size))
    t = read(size) + erase + read(size)
elif kind == "update":  # firmware bytes: written and read back a page at a time, two restarts
    n = args[0]
    pages = n / 1024
    t = 2 * restart_ms / 1000 + 2 * n / bw + pages * 3 * req_us / 1e6
print("%.3f" % (t * scale))
PY
}

rows=$work/rows.txt
: >"$rows"
: >"$work/links.txt"
: >"$work/pending.txt"
# row LABEL OURS FLOOR GOAL [BESIDE [TODAY]]: BESIDE is the time of the same
# card with --full-erase, TODAY that of the earlier procedure ("" for none).
row() {
  local label=$1 ours=$2 fl=$3 goal=$4 beside=${5:-} today=${6:-}
  awk -v l="$label" -v o="$ours" -v f="$fl" -v g="$goal" -v b="$beside" -v t="$today" 'BEGIN {
    r = o / f
    verdict = (g == "-") ? "-" : sprintf("<= %s (%s)", g, (r <= g + 0) ? "met" : "missed")
    extra = (b == "") ? "-" : sprintf("%.3f s (%.2f)", b, o / b)
    old = (t == "") ? "-" : sprintf("%.3f s (%.2f)", t, o / t)
    printf "| %s | %.3f s | %.3f s | %.2f | %s | %s | %s |\n", l, o, f, r, verdict, extra, old }' >>"$rows"
  if [[ -n "${BENCH_ROWS:-}" ]]; then
    printf '%s\t%s\t%s\t-\t-\t%s\n' "model: $label" "$ours" "$fl" "$goal" >>"$BENCH_ROWS"
  fi
  { echo "$label:"; cat "$work/pending.txt"; } >>"$work/links.txt"
  : >"$work/pending.txt"
}

# Cards and images: made-up bytes with a plain reset vector, no game data.
python3 - "$work" <<'PY'
import random, sys
w = sys.argv[1]
def made_up(n, seed):
    r = random.Random(seed)
    b = bytearray(r.getrandbits(8) for _ in range(n))
    b[0x1FFE:0x2000] = b"\x00\xe0"
    return b
card = made_up(1048576, 1)
open(w + "/card1m.pce", "wb").write(card)
open(w + "/card256k.pce", "wb").write(made_up(262144, 4))
# The 1 MiB card again, but with its own bytes, as good dump of a DAT.
import hashlib, zlib
dat_card = made_up(1048576, 5)
open(w + "/datcard.pce", "wb").write(dat_card)
open(w + "/good.dat", "w").write(
    '<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" '
    '"http://www.logiqx.com/Dats/datafile.dtd">\n<datafile><header><name>Bench - PC Engine</name></header>\n'
    '<game name="Bench Card (World)"><rom name="Bench Card (World).pce" size="%d" crc="%08x" '
    'md5="%s" sha1="%s" status="verified"/></game>\n</datafile>\n'
    % (len(dat_card), zlib.crc32(dat_card), hashlib.md5(dat_card).hexdigest(),
       hashlib.sha1(dat_card).hexdigest()))
open(w + "/image.pce", "wb").write(made_up(2621440, 2))
open(w + "/other.pce", "wb").write(made_up(2621440, 3))
import os
os.makedirs(w + "/games", exist_ok=True)
os.makedirs(w + "/games2", exist_ok=True)
for i in range(63):
    g = made_up(131072, 100 + i)
    open("%s/games/game%02d.pce" % (w, i), "wb").write(g)
    # the second set: games 20 and 21 (256 KiB together) changed
    open("%s/games2/game%02d.pce" % (w, i), "wb").write(made_up(131072, 900 + i) if i in (20, 21) else g)
PY
"$fixture" banked "$work/banked.pce"
(cd "$work" && "$cli" multirom games multi1.pce --force >/dev/null 2>&1 && "$cli" multirom games2 multi2.pce --force >/dev/null 2>&1)
multi_size=$(stat -c %s "$work/multi1.pce")
changed_sectors=$(python3 - "$work/multi1.pce" "$work/multi2.pce" <<'PY'
import sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
print(sum(1 for s in range(0, len(a), 65536) if a[s:s + 65536] != b[s:s + 65536]))
PY
)

dump() { echo "rm -f $work/out.pce; exec $cli --device $mnt dump $work/out.pce"; }
flash() { echo "exec $cli --device $mnt flash $*"; }
# today CARD-OPTIONS... -- IMAGE: the earlier procedure's time on a fresh card
# like it, or nothing without TODAY_CLI.
today() {
  [[ -n "${TODAY_CLI:-}" ]] || return 0
  local image=${*: -1}
  # Its own details stay out of the row's.
  mv "$work/pending.txt" "$work/kept.txt"
  start_emu "${@:1:$#-1}"
  timed "exec $TODAY_CLI --device $mnt flash $image"
  stop_emu
  mv "$work/kept.txt" "$work/pending.txt"
}

# Dump and Info. The floor is that of the reads the dump's proof needs: one
# for a card a DAT confirms and for one whose copies in the 1 MiB window
# agree (a 256 KiB card shows four times), two for an unknown card that fills
# the window (the second pass), and two for the banked card, whose CRC-32 the
# list knows but whose SHA-1 (made-up bytes) it does not confirm.
"$cli" dat --import "$work/good.dat" >/dev/null
start_emu --image="$work/datcard.pce"
t=$(timed "$(dump)")
stop_emu
row "dump 1 MiB, a card a DAT confirms (one read)" "$t" "$(floor read 1048576 1)" 1.05
start_emu --image="$work/card256k.pce"
t=$(timed "$(dump)")
stop_emu
row "dump 256 KiB, its copies in the window agree (one read of 1 MiB)" "$t" \
  "$(floor read 1048576 1)" 1.05
start_emu --image="$work/card1m.pce"
t=$(timed "$(dump)")
stop_emu
row "dump 1 MiB, an unknown card that fills the window (two reads)" "$t" \
  "$(floor read 1048576 2)" 1.05
start_emu --image="$work/banked.pce"
t=$(timed "$(dump)")
stop_emu
row "dump 2.5 MiB (banked), the list's SHA-1 does not confirm it (two reads)" "$t" \
  "$(floor read 2621440 2)" 1.05
start_emu --image="$work/card1m.pce"
t=$(timed "exec $cli --device $mnt info")
stop_emu
row "Info by contents, 1 MiB card (one read)" "$t" "$(floor read 1048576 1)" 1.05

if [[ -z "${READS_ONLY:-}" ]]; then
# Flash 2.5 MiB (V3): onto an erased card, a full one, the same image again
S=2621440
start_emu --card=flash-v3
t=$(timed "$(flash "$work/image.pce")")
stop_emu
old=$(today --card=flash-v3 "$work/image.pce")
row "flash 2.5 MiB onto an erased card" "$t" "$(floor flash $S $S 0)" 1.10 "" "$old"
start_emu --card=flash-v3 --image="$work/other.pce"
full=$(timed "$(flash --full-erase "$work/image.pce")")
stop_emu
start_emu --card=flash-v3 --image="$work/other.pce"
t=$(timed "$(flash "$work/image.pce")")
stop_emu
full_floor=$(floor flash $S $S 40 $((8388608 - S)))
old=$(today --card=flash-v3 --image="$work/other.pce" "$work/image.pce")
row "flash 2.5 MiB onto a full card" "$t" "$full_floor" 1.10 "$full" "$old"
start_emu --card=flash-v3 --image="$work/image.pce"
same_full=$(timed "$(flash --full-erase "$work/image.pce")")
stop_emu
start_emu --card=flash-v3 --image="$work/image.pce"
t=$(timed "$(flash "$work/image.pce")")
stop_emu
old=$(today --card=flash-v3 --image="$work/image.pce" "$work/image.pce")
row "flash 2.5 MiB, the same image again (vs the full floor)" "$t" "$full_floor" 0.10 "$same_full" "$old"

# A 63-game image with 256 KiB of games changed
start_emu --card=flash-v3 --image="$work/multi1.pce"
multi_full=$(timed "$(flash --full-erase "$work/multi2.pce")")
stop_emu
start_emu --card=flash-v3 --image="$work/multi1.pce"
t=$(timed "$(flash "$work/multi2.pce")")
stop_emu
old=$(today --card=flash-v3 --image="$work/multi1.pce" "$work/multi2.pce")
row "flash a 63-game image with 256 KiB changed (vs the full floor)" "$t" \
  "$(floor flash "$multi_size" "$multi_size" $(((multi_size + 65535) / 65536)) $((8388608 - multi_size)))" 0.25 "$multi_full" "$old"

# Ten blank 1 MiB cards in a row on one reader (--cards 10, the emulator's
# hand taking each card out and putting the next in at once), against ten
# separate runs and ten floors of one card. The waits for the hands are left
# out of the run's time: it counts the cards' own times (its JSON's "ms") and
# one program start (a separate run's wall time less its card's time).
M=1048576
blanks=()
for _ in $(seq 9); do blanks+=(--next-card=blank); done
start_emu --card=flash-v3 "${blanks[@]}" --auto-change=0,0
run_wall=$(timed "exec $cli --device $mnt flash --cards 10 --json $work/card1m.pce >$work/cards.json")
stop_emu
separate=0 first=
for _ in $(seq 10); do
  start_emu --card=flash-v3
  one=$(timed "$(flash "$work/card1m.pce")")
  stop_emu
  [[ -n $first ]] || first=$one
  separate=$(awk -v a="$separate" -v b="$one" 'BEGIN { printf "%.3f", a + b }')
done
read -r cards_ms card1_ms < <(python3 -c '
import json, sys
rows = json.load(open(sys.argv[1]))
assert len(rows) == 10 and all(r["verified"] for r in rows), rows
print(sum(r["ms"] for r in rows), rows[0]["ms"])' "$work/cards.json")
run=$(awk -v c="$cards_ms" -v f="$first" -v m="$card1_ms" 'BEGIN { printf "%.3f", c / 1000 + (f - m / 1000) }')
echo "    the run's wall time, the waits for the hands in it: $run_wall s" >>"$work/pending.txt"
ten_floors=$(awk -v f="$(floor flash $M $M 0)" 'BEGIN { printf "%.3f", 10 * f }')
row "ten 1 MiB cards in a row (--cards 10; the hands' waits left out), beside ten separate runs" "$run" \
  "$ten_floors" 1.05 "$separate"

# Firmware update from an older version
start_emu --firmware-version=300 --restart-ms="$(awk -v r=$restart_ms -v s="$scale" 'BEGIN { printf "%d", r * s }')"
t=$(timed "exec $cli --device $mnt update --yes")
stop_emu
row "firmware update (24 pages)" "$t" "$(floor update 24576)" -
fi

echo "Time model: usb-full-speed, $bw bytes/s, $req_us us a command of at most $unit bytes,"
echo "$prog_us us a programmed byte, $sector_ms ms a sector erase, $chip_ms ms a chip erase,"
echo "device restart $restart_ms ms; time scale $scale. 63-game image: $multi_size bytes,"
echo "$changed_sectors sectors of it changed. A flash's floor is that of its best plan (sector"
echo "erases, or a look past the image and one chip erase, whichever is quicker by the model)."
echo
echo "| operation | ours | floor | ours / floor | goal | --full-erase on the same card (ours / it) | earlier procedure (ours / it) |"
echo "|---|---|---|---|---|---|---|"
cat "$rows"
echo
echo "What crossed the modelled link, operation by operation:"
cat "$work/links.txt"
