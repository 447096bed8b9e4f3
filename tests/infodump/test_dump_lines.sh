#!/usr/bin/env bash
# quelpa-cli dump against quelpa-emu mounted over FUSE with a line that does
# not work at the card's edge: the dump names the line and its pin, and its
# JSON (on stdout and in the report file) carries the verdict "suspect" and
# the line_faults. Without --keep-unstable nothing is written (exit 1).
#   test_dump_lines.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$MAKE" plain 0x100000 "$WORK/card.pce"
export QUELPA_DEVICE="$WORK/mnt"

# switch | line said on stderr | the expected line_faults entry (python)
cases=(
  "--dead-data-line=3|Data line D3 (card edge pin 19) reads 0 in every byte of the image|{'kind': 'dead-data-line', 'line': 'D3', 'pin': 19, 'level': 0, 'evidence': 'every-byte', 'compared': 1048576}"
  "--stuck-address-line=5:1|Address line A5 (card edge pin 9) looks stuck|{'kind': 'stuck-address-line', 'line': 'A5', 'pin': 9, 'level': None, 'evidence': 'pairs', 'compared': 524288}"
)
for c in "${cases[@]}"; do
  IFS='|' read -r switch said want <<<"$c"
  emu_start "$WORK/mnt" --image="$WORK/card.pce" "$switch"

  # Refused: exit 1, nothing written, the line and its pin said.
  status=0; "$CLI" dump "$WORK/out.pce" >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
  [ "$status" = 1 ] || fail "$switch: status $status: $(cat "$WORK/err.txt")"
  grep -qF "$said" "$WORK/err.txt" || fail "$switch: no '$said': $(cat "$WORK/err.txt")"
  grep -qF "Suspect: the reads agree" "$WORK/err.txt" || fail "$switch: no verdict line"
  [ ! -e "$WORK/out.pce" ] || fail "$switch: an image was written"

  # Kept as asked: the JSON on stdout and the report file say the same.
  "$CLI" dump "$WORK/out.pce" --keep-unstable --json --report "$WORK/report.json" \
    >"$WORK/dump.json" 2>"$WORK/err.txt" || fail "$switch kept: $(cat "$WORK/err.txt")"
  python3 - "$WORK/dump.json" "$WORK/report.json" "$want" <<'PY' || fail "$switch: JSON $(cat "$WORK/dump.json")"
import ast, json, sys
want = ast.literal_eval(sys.argv[3])
for path in sys.argv[1:3]:
    r = json.load(open(path))
    assert r["verdict"] == "suspect", r["verdict"]
    assert len(r["line_faults"]) == 1, r["line_faults"]
    got = r["line_faults"][0]
    assert {k: got.get(k) for k in want} == want, got
PY
  [ -s "$WORK/out.pce" ] || fail "$switch kept: no image"
  rm -f "$WORK/out.pce" "$WORK/report.json"
  emu_stop
done
echo "quelpa-cli dump, faulty lines: ok"
