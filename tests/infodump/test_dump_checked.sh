#!/usr/bin/env bash
# quelpa-cli dump's checks against quelpa-emu mounted over FUSE: an American
# card and a SuperGrafx card (saved as .sgx) named by the list, cards the
# list does not know sized by their repeats, dirty contacts refused as unstable or outvoted, the
# file named after the card in a folder, and the report's checksums against
# ones computed here independently.
#   test_dump_checked.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# field REPORT KEY: one value of the JSON report.
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"; }

# The report's checksums are those of the saved file, computed by python's
# hashlib and zlib.
check_sums() {
  python3 - "$1" "$2" <<'PY' || fail "report checksums of $1"
import hashlib, json, sys, zlib
data = open(sys.argv[1], "rb").read()
r = json.load(open(sys.argv[2]))
want = {"crc32": "%08x" % zlib.crc32(data), "md5": hashlib.md5(data).hexdigest(),
        "sha1": hashlib.sha1(data).hexdigest(), "sha256": hashlib.sha256(data).hexdigest()}
bad = {k: (r[k], v) for k, v in want.items() if r[k] != v}
assert r["size"] == len(data), (r["size"], len(data))
assert not bad, bad
PY
}

# Cards of the list in each form: rows 323 (American Alien Crush) and 419
# (a SuperGrafx card). Made-up bytes with the row's CRC-32 name the row; their
# SHA-1 cannot agree, so the dump is read twice and found stable.
# A SuperGrafx card's file ends in .sgx, the extension emulators run
# SuperGrafx mode by.
for card in "323 tgx Alien Crush (USA).pce|USA" "323 pce Alien Crush (USA).pce|USA" \
            "419 pce 1941 - Counter Attack (Japan).sgx|Japan, SuperGrafx"; do
  read -r row form rest <<<"$card"
  name="${rest%%|*}"; region="${rest#*|}"
  "$MAKE" forged-row "$row" "$form" "$WORK/card.pce" >/dev/null
  emu_start "$WORK/mnt" --image="$WORK/card.pce"
  export QUELPA_DEVICE="$WORK/mnt"
  # The report, like the image, is not replaced without --force.
  rm -rf "$WORK/out" "$WORK/report.json"; mkdir "$WORK/out"
  "$CLI" dump "$WORK/out/" --report "$WORK/report.json" >"$WORK/dump.txt" 2>"$WORK/dump.err" \
    || fail "$card: dump status: $(cat "$WORK/dump.err")"
  [ -f "$WORK/out/$name" ] || fail "$card: not named '$name': $(ls "$WORK/out")"
  grep -qF "$WORK/out/$name: " "$WORK/dump.txt" || fail "$card: result line: $(cat "$WORK/dump.txt")"
  cmp "$WORK/out/$name" "$WORK/card.pce" || fail "$card: dumped bytes differ"
  [ "$(field "$WORK/report.json" list_region)" = "$region" ] || fail "$card: region"
  [ "$(field "$WORK/report.json" verdict)" = stable ] || fail "$card: verdict"
  [ "$(field "$WORK/report.json" passes)" = 2 ] || fail "$card: passes"
  check_sums "$WORK/out/$name" "$WORK/report.json"
  emu_stop
done

# Cards the list does not know: saved at the size their repeats show.
for card in "0x40000 262144 mirror" "0x60000 393216 split-384" "0x100000 1048576 no-repeat"; do
  read -r size bytes rule <<<"$card"
  "$MAKE" plain "$size" "$WORK/card.pce"
  emu_start "$WORK/mnt" --image="$WORK/card.pce"
  export QUELPA_DEVICE="$WORK/mnt"
  "$CLI" dump "$WORK/unknown.pce" --force --json >"$WORK/report.json" 2>"$WORK/dump.err" \
    || fail "$card: dump status: $(cat "$WORK/dump.err")"
  [ "$(field "$WORK/report.json" size)" = "$bytes" ] || fail "$card: size"
  [ "$(field "$WORK/report.json" size_rule)" = "$rule" ] || fail "$card: rule"
  [ "$(field "$WORK/report.json" verdict)" = stable ] || fail "$card: verdict"
  [ "$(field "$WORK/report.json" known_good)" = False ] || fail "$card: known good"
  cmp "$WORK/unknown.pce" "$WORK/card.pce" || fail "$card: saved bytes differ"
  check_sums "$WORK/unknown.pce" "$WORK/report.json"
  emu_stop
done

# A dirty contact: a byte that reads differently on every read, on a card
# the window holds once. Refused, exit 1, the old file kept; --keep-unstable
# saves it and says so.
"$MAKE" plain 0x100000 "$WORK/card.pce"
emu_start "$WORK/mnt" --image="$WORK/card.pce" --bit-flips-range=0x30000-0x30000 \
  --bit-flips-bits=0,1,2,3,4,5,6,7
export QUELPA_DEVICE="$WORK/mnt"
echo old >"$WORK/flaky.pce"
status=0; "$CLI" dump "$WORK/flaky.pce" --force >/dev/null 2>"$WORK/flaky.err" || status=$?
[ "$status" = 1 ] || fail "unstable dump: status $status"
grep -q "^Unstable: .*clean the card's contacts and try again: 0x030000-0x031fff$" "$WORK/flaky.err" \
  || fail "unstable dump messages: $(cat "$WORK/flaky.err")"
[ "$(cat "$WORK/flaky.pce")" = old ] || fail "the unstable dump changed the file"
"$CLI" dump "$WORK/flaky.pce" --force --keep-unstable --report "$WORK/report.json" \
  >"$WORK/flaky.txt" 2>"$WORK/flaky.err" || fail "--keep-unstable status"
grep -q 'UNSTABLE' "$WORK/flaky.txt" || fail "--keep-unstable result line: $(cat "$WORK/flaky.txt")"
[ "$(field "$WORK/report.json" verdict)" = unstable ] || fail "--keep-unstable verdict"
check_sums "$WORK/flaky.pce" "$WORK/report.json"
emu_stop

# The same contact on a 256 KiB card, flipping a random bit on every read:
# the three other copies in the window outvote it. The card as it is, at its
# size, with the block named as recovered.
"$MAKE" plain 0x40000 "$WORK/card.pce"
emu_start "$WORK/mnt" --image="$WORK/card.pce" --bit-flips-range=0x1000-0x1000 --seed=5
export QUELPA_DEVICE="$WORK/mnt"
"$CLI" dump "$WORK/dirty.pce" --json >"$WORK/report.json" 2>"$WORK/dirty.err" \
  || fail "dirty contact: dump status: $(cat "$WORK/dirty.err")"
cmp "$WORK/dirty.pce" "$WORK/card.pce" || fail "dirty contact: saved bytes differ"
[ "$(field "$WORK/report.json" verdict)" = stable ] || fail "dirty contact: verdict"
[ "$(field "$WORK/report.json" recovered)" = "[{'first': 0, 'last': 8191}]" ] \
  || fail "dirty contact: recovered $(field "$WORK/report.json" recovered)"
grep -q "^Recovered by re-reads: .*0x000000-0x001fff$" "$WORK/dirty.err" \
  || fail "dirty contact messages: $(cat "$WORK/dirty.err")"
emu_stop

echo "quelpa-cli dump checks: ok"
