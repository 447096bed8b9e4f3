#!/usr/bin/env bash
# The user's DATs end to end, against quelpa-emu mounted over FUSE: a zipped
# DAT is imported; a card only that DAT knows is named and verified by
# identify (in both byte forms), info and dump, and the dump is named after
# the DAT's ROM name; a bad dump entry names a card without vouching for it,
# a nodump entry never matches, a DAT that contradicts the list is pointed
# out, and what is not a DAT is refused with one line. The same card is named
# by a clrmamepro text DAT, plain and zipped.
#   test_dat.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The imported DATs stay in the test's folder (emu_start uses the same one).
export XDG_DATA_HOME="$WORK/xdg-data"

field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"; }

# Made-up images: a homebrew card (256 KiB), one the DAT has as a bad dump,
# one it has as nodump, and one whose CRC-32 names list row 323 while the DAT
# has it, with its real checksums, as a good dump of another game.
"$MAKE" forged-row 323 pce "$WORK/forged.pce" >/dev/null
python3 - "$WORK" <<'PY'
import hashlib, random, sys, zipfile, zlib
work = sys.argv[1]
rng = random.Random(24)
def image(name, size):
    data = bytes(rng.getrandbits(8) for _ in range(size))
    open(f"{work}/{name}.pce", "wb").write(data)
    return data
def rom(name, data, extra=""):
    return (f'<rom name="{name}" size="{len(data)}" crc="{zlib.crc32(data):08x}" '
            f'md5="{hashlib.md5(data).hexdigest()}" sha1="{hashlib.sha1(data).hexdigest()}"{extra}/>')
homebrew = image("homebrew", 0x40000)
bad = image("bad", 0x20000)
nodump = image("nodump", 0x20000)
forged = open(f"{work}/forged.pce", "rb").read()
tgx = bytes(int(f"{b:08b}"[::-1], 2) for b in homebrew)
open(f"{work}/homebrew-tgx.pce", "wb").write(tgx)
dat = f"""<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
  <header><name>Test DAT - PC Engine</name><description>Made up</description><version>1</version></header>
  <game name="Homebrew Hero (World) (Aftermarket)">{rom("Homebrew Hero (World) (Aftermarket).pce", homebrew, ' status="verified"')}</game>
  <game name="Bad One (Japan)">{rom("Bad One (Japan).pce", bad, ' status="baddump"')}</game>
  <game name="No One (Japan)"><rom name="No One (Japan).pce" size="131072" crc="{zlib.crc32(nodump):08x}" status="nodump"/></game>
  <game name="Other Game (Japan)">{rom("Other Game (Japan).pce", forged)}</game>
</datafile>
"""
with zipfile.ZipFile(f"{work}/test.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Test DAT - PC Engine (20261217).dat", dat)
open(f"{work}/laughs.dat", "w").write('<?xml version="1.0"?>\n<!DOCTYPE datafile [\n' +
    '<!ENTITY a "aaaaaaaaaa">\n' +
    "".join(f'<!ENTITY {c} "{("&" + p + ";") * 10}">\n' for p, c in zip("abcdefgh", "bcdefghi")) +
    ']>\n<datafile><header><name>&i;</name></header></datafile>\n')
open(f"{work}/half.dat", "w").write(dat[:len(dat) // 2])
# The homebrew card in a clrmamepro text DAT, as front ends bundle them.
text = ('clrmamepro (\r\n\tname "Text DAT - PC Engine"\r\n\tversion 2\r\n)\r\n\r\n'
        'game (\r\n\tname "Homebrew Hero (World) (Aftermarket)"\r\n'
        f'\trom ( name "Homebrew Hero (World) (Aftermarket).pce" size {len(homebrew)} '
        f'crc {zlib.crc32(homebrew):08X} sha1 {hashlib.sha1(homebrew).hexdigest()} )\r\n)\r\n')
open(f"{work}/text.dat", "w", newline="").write(text)
with zipfile.ZipFile(f"{work}/text.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Text DAT - PC Engine.txt", text)
open(f"{work}/open.dat", "w").write(text.replace('"Text DAT - PC Engine"', '"Text DAT'))
PY

# Import, list.
"$CLI" dat --import "$WORK/test.zip" >"$WORK/import.txt" 2>&1 || fail "import: $(cat "$WORK/import.txt")"
grep -q '^imported "Test DAT - PC Engine" version 1: 3 entries$' "$WORK/import.txt" \
  || fail "import line: $(cat "$WORK/import.txt")"
grep -q '^1 "nodump" entries left out' "$WORK/import.txt" || fail "nodump line: $(cat "$WORK/import.txt")"
[ "$("$CLI" dat 2>/dev/null)" = $'Test DAT - PC Engine\t1\t3 entries' ] || fail "list: $("$CLI" dat 2>&1)"
# --json: the import's outcome as an array with the fields of the text lines.
"$CLI" dat --import "$WORK/test.zip" --json >"$WORK/import.json" 2>/dev/null || fail "import --json"
python3 - "$WORK/import.json" <<'PY' || fail "import --json: $(cat "$WORK/import.json")"
import json, sys
[r] = json.load(open(sys.argv[1]))
assert (r["action"], r["name"], r["version"], r["entries"], r["nodump"], r["unusable"]) == \
    ("replaced", "Test DAT - PC Engine", "1", 3, 1, 0), r
PY
status=0; "$CLI" dat --import "$WORK/half.dat" --json >"$WORK/refused.json" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "refused import --json: status $status"
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["error"]' "$WORK/refused.json" \
  || fail "refused import --json: $(cat "$WORK/refused.json")"

# What is not a DAT: exit 1, one line, the imported DAT kept.
for bad in laughs.dat half.dat forged.pce open.dat; do
  status=0; "$CLI" dat --import "$WORK/$bad" >/dev/null 2>"$WORK/refused.err" || status=$?
  [ "$status" = 1 ] || fail "$bad: status $status"
  [ "$(wc -l <"$WORK/refused.err")" = 1 ] || fail "$bad: $(cat "$WORK/refused.err")"
done
grep -q 'declares XML entities' <(cd "$WORK" && "$CLI" dat --import laughs.dat 2>&1 || true) \
  || fail "entities not refused as such"
[ "$("$CLI" dat --json 2>/dev/null | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')" = 1 ] \
  || fail "a refused import changed the DATs"

# identify: the homebrew card in both forms, the bad dump, the nodump entry,
# the disagreement with the list.
for form in "homebrew pce" "homebrew-tgx tgx"; do
  read -r file want <<<"$form"
  "$CLI" identify "$WORK/$file.pce" --json >"$WORK/id.json" || fail "identify $file"
  [ "$(field "$WORK/id.json" dat_good)" = True ] || fail "$file: dat_good: $(cat "$WORK/id.json")"
  [ "$(field "$WORK/id.json" dat_form)" = "$want" ] || fail "$file: dat_form"
  [ "$(field "$WORK/id.json" dat_game)" = "Homebrew Hero (World) (Aftermarket)" ] || fail "$file: dat_game"
  [ "$(field "$WORK/id.json" known_dump)" = False ] || fail "$file: known_dump"
done
"$CLI" identify "$WORK/bad.pce" >"$WORK/id.txt" || fail "identify bad"
grep -q '^  DAT:    named by Test DAT - PC Engine (1): Bad One (Japan) \[Bad One (Japan).pce\], baddump: not a good dump$' "$WORK/id.txt" \
  || fail "bad dump: $(cat "$WORK/id.txt")"
"$CLI" identify "$WORK/nodump.pce" >"$WORK/id.txt" || fail "identify nodump"
grep -q '^  DAT:    not in your DATs$' "$WORK/id.txt" || fail "nodump: $(cat "$WORK/id.txt")"
"$CLI" identify "$WORK/forged.pce" >"$WORK/id.txt" || fail "identify forged"
grep -q '^  note:   the built-in list and your DAT disagree: the list names Alien Crush but its SHA-1 differs; "Test DAT - PC Engine" has a good dump of Other Game (Japan)$' "$WORK/id.txt" \
  || fail "disagreement: $(cat "$WORK/id.txt")"

# info and dump of the card only the DAT knows.
emu_start "$WORK/mnt" --image="$WORK/homebrew.pce"
export QUELPA_DEVICE="$WORK/mnt"
"$CLI" info --json >"$WORK/info.json" 2>/dev/null || fail "info"
[ "$(field "$WORK/info.json" dat_good)" = True ] || fail "info: $(cat "$WORK/info.json")"
[ "$(field "$WORK/info.json" image_size)" = 262144 ] || fail "info: image_size"
# Named by the DAT alone: identified all the same, by "dat", with its title.
[ "$(field "$WORK/info.json" identified)" = True ] || fail "info: identified"
[ "$(field "$WORK/info.json" identified_by)" = dat ] || fail "info: identified_by"
[ "$(field "$WORK/info.json" title)" = "Homebrew Hero (World) (Aftermarket)" ] || fail "info: title"
mkdir "$WORK/out"
"$CLI" dump "$WORK/out/" --report "$WORK/report.json" >"$WORK/dump.txt" 2>"$WORK/dump.err" \
  || fail "dump: $(cat "$WORK/dump.err")"
name="Homebrew Hero (World) (Aftermarket).pce"
cmp "$WORK/out/$name" "$WORK/homebrew.pce" || fail "dump: $(ls "$WORK/out")"
grep -q ', good dump in your DAT "Test DAT - PC Engine"$' "$WORK/dump.txt" || fail "result line: $(cat "$WORK/dump.txt")"
grep -q '^Verified: a good dump in your DAT: Test DAT - PC Engine (1): Homebrew Hero' "$WORK/dump.err" \
  || fail "dump lines: $(cat "$WORK/dump.err")"
for kv in verdict=confirmed confirmed_by=dat passes=1 size_rule=dat-contents dat_status=verified; do
  [ "$(field "$WORK/report.json" "${kv%%=*}")" = "${kv#*=}" ] || fail "report $kv: $(cat "$WORK/report.json")"
done
emu_stop

# Removed: the card is unknown again.
"$CLI" dat --remove "Test DAT - PC Engine" >/dev/null || fail "remove"
"$CLI" identify "$WORK/homebrew.pce" --json >"$WORK/id.json"
[ "$(field "$WORK/id.json" dat_match)" = False ] || fail "after remove: $(cat "$WORK/id.json")"
# A clrmamepro text DAT, plain and zipped, names the card as the XML did.
"$CLI" dat --import "$WORK/text.dat" >"$WORK/import.txt" 2>&1 || fail "text import: $(cat "$WORK/import.txt")"
grep -q '^imported "Text DAT - PC Engine" version 2: 1 entries$' "$WORK/import.txt" \
  || fail "text import line: $(cat "$WORK/import.txt")"
"$CLI" dat --import "$WORK/text.zip" >"$WORK/import.txt" 2>&1 || fail "zipped text import: $(cat "$WORK/import.txt")"
grep -q '^replaced "Text DAT - PC Engine" version 2: 1 entries$' "$WORK/import.txt" \
  || fail "zipped text import line: $(cat "$WORK/import.txt")"
"$CLI" identify "$WORK/homebrew.pce" --json >"$WORK/id.json" || fail "identify by the text DAT"
[ "$(field "$WORK/id.json" dat_good)" = True ] || fail "text DAT: $(cat "$WORK/id.json")"
[ "$(field "$WORK/id.json" dat_game)" = "Homebrew Hero (World) (Aftermarket)" ] || fail "text DAT: dat_game"
echo "quelpa-cli DATs: ok"
