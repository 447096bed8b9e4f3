#!/usr/bin/env bash
# quelpa-cli info and dump against quelpa-emu mounted over FUSE.
#   test_cli.sh QUELPA_EMU QUELPA_CLI FIXTURE_DIR WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; FIX="$3"; WORK="$4"; MAKE="$5"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

emu_start "$WORK/mnt" --image="$FIX/banked.pce" --trace="$WORK/trace.txt"
export QUELPA_DEVICE="$WORK/mnt"

# info: the report's lines as plain text, in order; the discovery line on stderr.
"$CLI" info >"$WORK/info.txt" 2>"$WORK/info.err" || fail "info exit status $?"
expected="Reader/writer: $(realpath "$WORK/mnt") (PCE_EMU)"$'\n--Device information--\nDevice: PCE_PCB02_FW301\n\n\n--Cartridge information--\nTitle name: \nStreet Fighter II\' - Champion Edition\nストリートファイターIIダッシュ\nYear: 1993\nCompany: NEC Home Electronics\nSize: 2621440\nRegion: Japan\nType: PCE Cartridge\n\n\n'
[ "$(cat "$WORK/info.txt"; echo x)" = "${expected}x" ] || { diff <(printf '%s' "$expected") "$WORK/info.txt" >&2; fail "info lines"; }
grep -q '^FW:PCE_PCB02_FW301$' "$WORK/info.err" || fail "discovery line not on stderr"

json=$("$CLI" info --json 2>/dev/null)
for field in '"status": "ok"' '"device_found": true' '"flash_type": "none"' '"identified": true' \
             '"size": 2621440' '"form": "pce"' '"multigame": false' '"games": []'; do
  [[ "$json" == *"$field"* ]] || fail "info --json lacks $field: $json"
done
python3 -c 'import json,sys; json.loads(sys.argv[1])' "$json" || fail "info --json is not JSON"

# dump: the whole banked card, a result line on stdout, no overwrite without --force.
"$CLI" dump "$WORK/card.pce" >"$WORK/dump.txt" 2>"$WORK/dump.err" || fail "dump exit status"
cmp "$WORK/card.pce" "$FIX/banked.pce" || fail "dumped bytes differ"
# The fixture forges the list's CRC-32; its SHA-1 cannot agree.
grep -q "^$WORK/card.pce: 2621440 bytes, CRC32 [0-9a-f]\{8\}, SHA-1 [0-9a-f]\{40\}, not a known good dump, stable (read twice)$" "$WORK/dump.txt" \
  || fail "dump result line: $(cat "$WORK/dump.txt")"
grep -q '^Dump rom success!$' "$WORK/dump.err" || fail "dump messages: $(cat "$WORK/dump.err")"
# Not confirmed by the list: read twice, each pass selecting the four banks.
[ "$(grep -c 'BUS_WRITE 0x001FF[0-3]' "$WORK/trace.txt")" = 8 ] || fail "eight bank selects expected"

echo old >"$WORK/old.pce"
status=0; "$CLI" dump "$WORK/old.pce" >/dev/null 2>"$WORK/refuse.err" || status=$?
[ "$status" = 1 ] || fail "dump over an existing file: status $status"
[ "$(cat "$WORK/old.pce")" = old ] || fail "existing file changed"
# An output the dump cannot make (a 254-byte name, whose temporary file's
# name is too long; a missing folder) fails at once: the card is not read.
long="$WORK/$(printf 'n%.0s' $(seq 250)).pce"
for out in "$long:File name too long" "$WORK/no-such-folder/card.pce:does not exist"; do
  commands=$(wc -l <"$WORK/trace.txt")
  status=0; "$CLI" dump "${out%:*}" >/dev/null 2>"$WORK/cannot.err" || status=$?
  [ "$status" = 1 ] || fail "dump to ${out#*:}: status $status"
  err=$(cat "$WORK/cannot.err")
  [[ "$err" == "quelpa-cli dump: cannot write '"*"${out#*:}"* ]] || fail "dump to ${out#*:}: $err"
  [ "$(wc -l <"$WORK/trace.txt")" = "$commands" ] || fail "dump to ${out#*:}: the card was read"
done
[ -z "$(find "$WORK" -maxdepth 1 -name '*.tmp')" ] || fail "a temporary file was left"

unset QUELPA_DEVICE
"$CLI" --device "$WORK/mnt" dump "$WORK/old.pce" --force >/dev/null 2>&1 || fail "dump --force with --device"
cmp "$WORK/old.pce" "$FIX/banked.pce" || fail "--force did not replace the file"

# A reader/writer that goes away mid-dump: failure, the old file kept.
emu_stop
echo old >"$WORK/old.pce"
emu_start "$WORK/mnt" --image="$FIX/banked.pce" --unplug-after-commands=2
status=0; QUELPA_DEVICE="$WORK/mnt" "$CLI" dump "$WORK/old.pce" --force >/dev/null 2>"$WORK/unplug.err" || status=$?
[ "$status" = 1 ] || fail "unplugged dump: status $status"
grep -q '^Dump rom fail!$' "$WORK/unplug.err" || fail "unplugged dump messages: $(cat "$WORK/unplug.err")"
[ "$(cat "$WORK/old.pce")" = old ] || fail "unplugged dump changed the file"

# Cards of the list the first block does not name: named by their contents in
# each layout and form but not learned (made-up bytes never have the list's
# SHA-1); named from a proven learned row without a card read, saying that
# only the first 8 KiB were looked at.
emu_stop
learned_file="$(dirname "$WORK/mnt")/xdg-data/quelpa/learned-cards.tsv"
for card in "0x40000 pce" "0x60000 tgx" "0x280000 pce"; do
  set -- $card
  title=$("$MAKE" forged "$1" "$2" "$WORK/forged.pce")
  emu_start "$WORK/mnt" --image="$WORK/forged.pce" --trace="$WORK/forged-trace.txt"
  export QUELPA_DEVICE="$WORK/mnt"
  quick=$("$CLI" info --quick --json 2>/dev/null)
  [[ "$quick" == *'"identified_by": "none"'* ]] || fail "$card: info --quick: $quick"
  "$CLI" info >"$WORK/forged.txt" 2>"$WORK/forged.err" || fail "$card: info exit status"
  [ "$(grep -c '^FW:' "$WORK/forged.err")" = 1 ] || fail "$card: discovery lines: $(cat "$WORK/forged.err")"
  grep -qxF "$title" "$WORK/forged.txt" || fail "$card: not named: $(cat "$WORK/forged.txt")"
  grep -q '^Recognised by its whole contents' "$WORK/forged.txt" || fail "$card: how it was named"
  grep -q '^Learned' "$WORK/forged.txt" && fail "$card: learned though the SHA-1 differs"
  mkdir -p "$(dirname "$learned_file")"
  "$MAKE" forged "$1" "$2" "$WORK/forged.pce" "$learned_file" >/dev/null
  selects=$(grep -c 'BUS_WRITE 0x001FF[0-3]' "$WORK/forged-trace.txt" || true)
  json=$("$CLI" info --json 2>/dev/null)
  [[ "$json" == *'"identified_by": "learned"'* ]] || fail "$card: second info: $json"
  [[ "$json" == *'"identified_note": "named from the first 8 KiB of a card read whole before; not checked whole this time"'* ]] \
    || fail "$card: second info, no note: $json"
  [ "$(grep -c 'BUS_WRITE 0x001FF[0-3]' "$WORK/forged-trace.txt" || true)" = "$selects" ] \
    || fail "$card: the second info selected banks"
  emu_stop
done
"$CLI" learned >"$WORK/learned.txt" 2>/dev/null || fail "learned"
[ "$(wc -l <"$WORK/learned.txt")" = 3 ] || fail "learned rows: $(cat "$WORK/learned.txt")"
"$CLI" learned --export "$WORK/shared.tsv" 2>/dev/null || fail "learned --export"
printf '0badc0de\t262144\t00000000\t%040d\tnot a card of the list\n' 0 >>"$WORK/shared.tsv"
XDG_DATA_HOME="$WORK/other-user" "$CLI" learned --import "$WORK/shared.tsv" >"$WORK/import.txt" \
  || fail "learned --import"
grep -q '^3 added, 0 already learned, 1 refused' "$WORK/import.txt" || fail "import: $(cat "$WORK/import.txt")"

# Info tells a script when the report cannot be trusted: exit status 1 and
# the reason in "status" (an empty slot reads as erased bytes).
emu_stop
for case in "none:--card=none" "read_failed:--image=$FIX/banked.pce --failing-reads=1"; do
  want=${case%%:*}; [ "$want" = none ] && want=no_card
  # shellcheck disable=SC2086
  emu_start "$WORK/mnt" ${case#*:}
  status=0; json=$(QUELPA_DEVICE="$WORK/mnt" "$CLI" info --json 2>/dev/null) || status=$?
  [ "$status" = 1 ] && [[ "$json" == *"\"status\": \"$want\""* ]] || fail "info, $want: $status $json"
  # Captured, then looked at: under pipefail a pipe into grep -q fails with
  # the writer (its exit status 1 here, or SIGPIPE when grep stops early).
  text=$(QUELPA_DEVICE="$WORK/mnt" "$CLI" info 2>/dev/null || true)
  [[ "$text" == *'PCE Cartridge'* ]] && [ "$want" = no_card ] \
    && fail "an empty slot is reported as a PCE card"
  emu_stop
done

# A relative QUELPA_DEVICE names the same reader as a relative --device.
emu_start "$WORK/mnt" --image="$FIX/banked.pce"
json=$(cd "$WORK" && QUELPA_DEVICE=mnt "$CLI" info --json 2>/dev/null) || true
[[ "$json" == *'"status": "ok"'* ]] || fail "relative QUELPA_DEVICE: $json"

# No reader/writer at the chosen place.
emu_stop
status=0; QUELPA_DEVICE="$WORK/nowhere" "$CLI" info >"$WORK/none.txt" 2>/dev/null || status=$?
[ "$status" = 1 ] && [ "$(cat "$WORK/none.txt")" = "Can not find device." ] || fail "no device: $status $(cat "$WORK/none.txt")"
echo "quelpa-cli info and dump: ok"
