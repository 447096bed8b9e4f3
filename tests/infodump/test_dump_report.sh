#!/usr/bin/env bash
# quelpa-cli dump --report against quelpa-emu mounted over FUSE: the report is
# an output like the image. A report that is the image (the same path, a
# symbolic or hard link to it, the name a folder dump gives the image), an
# existing file without --force, and a path no file can be written to are
# refused with exit status 1; all but the folder dump's name before any
# command reaches the reader. Also: --json's file name that is not UTF-8.
#   test_dump_report.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A card of the list (row 323): a folder dump names it "Alien Crush (USA).pce".
"$MAKE" forged-row 323 pce "$WORK/card.pce" >/dev/null
emu_start "$WORK/mnt" --image="$WORK/card.pce" --trace="$WORK/trace.txt"
export QUELPA_DEVICE="$WORK/mnt"
D="$WORK/d"

# name | arguments (after "dump"; @ is the case's folder) | status | message | commands sent
cases=(
  "same path|@/out.pce --report @/out.pce|1|The dump report would replace the image|no"
  "symbolic link|@/old.pce --force --report @/link.json|1|The dump report would replace the image|no"
  "hard link|@/old.pce --force --report @/hard.json|1|The dump report would replace the image|no"
  "folder dump's name|@/ --force --report @/Alien Crush (USA).pce|1|The dump report would replace the image; no file was written|yes"
  "existing, no --force|@/out.pce --report @/old.json|1|the report '@/old.json' exists; give --force to replace it|no"
  "existing, --force|@/out.pce --force --report @/old.json|0|Dump rom success!|yes"
  "missing folder|@/out.pce --report @/none/r.json|1|Can not write the dump report: @/none/r.json (the folder|no"
  "a folder|@/out.pce --report @/sub|1|Can not write the dump report: @/sub (|no"
  "a FIFO|@/out.pce --report @/fifo|1|Can not write the dump report: @/fifo (|no"
)
[ -w /dev/full ] && cases+=("/dev/full|@/out.pce --report /dev/full|1|Can not write the dump report: /dev/full (|no")

for c in "${cases[@]}"; do
  IFS='|' read -r name args want message sent <<<"$c"
  rm -rf "$D"; mkdir -p "$D/sub"; mkfifo "$D/fifo"
  echo old >"$D/old.pce"; echo old >"$D/old.json"
  ln -s old.pce "$D/link.json"; ln "$D/old.pce" "$D/hard.json"
  : >"$WORK/trace.txt"
  IFS=' ' read -r -a words <<<"${args//@/$D}"
  # The folder dump's name holds spaces: its words after --report are one.
  if [[ $args == *"Alien Crush"* ]]; then words=("$D/" --force --report "$D/Alien Crush (USA).pce"); fi
  status=0; "$CLI" dump "${words[@]}" >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
  said="$(cat "$WORK/out.txt" "$WORK/err.txt")"
  [ "$status" = "$want" ] || fail "$name: status $status: $said"
  [[ $said == *"${message//@/$D}"* ]] || fail "$name: no '$message': $said"
  if [ "$want" = 1 ]; then
    [[ $said != *"Dump rom success!"* ]] || fail "$name: a success line: $said"
    [ "$(cat "$D/old.pce")" = old ] && [ "$(cat "$D/old.json")" = old ] || fail "$name: a file changed"
    [ ! -e "$D/out.pce" ] && [ ! -e "$D/Alien Crush (USA).pce" ] || fail "$name: an image was written"
  else
    python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$D/old.json" || fail "$name: report"
  fi
  if [ "$sent" = no ]; then
    [ ! -s "$WORK/trace.txt" ] || fail "$name: commands were sent: $(head -3 "$WORK/trace.txt")"
  else
    [ -s "$WORK/trace.txt" ] || fail "$name: no command was sent"
  fi
done

# A file name that is not UTF-8: --json stays valid UTF-8 and keeps the
# bytes in file_hex.
rm -rf "$D"; mkdir -p "$D"
bad="$D/caf$(printf '\xe9').pce"
"$CLI" dump "$bad" --json >"$WORK/report.json" 2>"$WORK/err.txt" || fail "non-UTF-8 name: $(cat "$WORK/err.txt")"
python3 - "$WORK/report.json" "$bad" <<'PY' || fail "non-UTF-8 name: $(cat "$WORK/report.json")"
import json, os, sys
raw = open(sys.argv[1], "rb").read()
r = json.loads(raw.decode("utf-8"))  # strict: fails on bytes that are not UTF-8
name = os.fsencode(sys.argv[2])
assert bytes.fromhex(r["file_hex"]) == name, r
assert r["file"] == name.decode("utf-8", "replace"), r
PY
echo "quelpa-cli dump --report: ok"
