#!/usr/bin/env bash
# The rule for outputs of quelpa-cli dump, against quelpa-emu mounted over
# FUSE: an existing image or report is replaced only with --force (one line,
# exit 1, nothing sent to the reader without it); a folder named with a
# trailing slash is made, with its parents, when it is not there; --json
# prints JSON for a result and for an error alike.
#   test_outputs.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
isjson() { python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$1"; }

# A card of the list (row 323): a folder dump names it "Alien Crush (USA).pce".
"$MAKE" forged-row 323 pce "$WORK/card.pce" >/dev/null
emu_start "$WORK/mnt" --image="$WORK/card.pce" --trace="$WORK/trace.txt"
export QUELPA_DEVICE="$WORK/mnt"
D="$WORK/d"

# name | arguments (after "dump"; @ is the case's folder) | status | stderr holds | commands sent
cases=(
  "image exists|@/old.pce|1|quelpa-cli dump: '@/old.pce' exists; give --force to replace it|no"
  "image exists, --force|@/old.pce --force|0|Dump rom success!|yes"
  "report exists|@/new.pce --report @/old.json|1|quelpa-cli dump: the report '@/old.json' exists; give --force to replace it|no"
  "report exists, --force|@/new.pce --report @/old.json --force|0|Dump rom success!|yes"
  "new folder with parents|@/a/b/|0|Created folder '@/a/b/'|yes"
  "a file named as a folder|@/old.pce/|1|quelpa-cli dump: '@/old.pce/' is not a folder|no"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args want message sent <<<"$c"
  rm -rf "$D"; mkdir -p "$D"; echo old >"$D/old.pce"; echo old >"$D/old.json"
  : >"$WORK/trace.txt"
  IFS=' ' read -r -a words <<<"${args//@/$D}"
  status=0; "$CLI" dump "${words[@]}" >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
  [ "$status" = "$want" ] || fail "$name: status $status: $(cat "$WORK/err.txt")"
  grep -qF -- "${message//@/$D}" "$WORK/err.txt" || fail "$name: no '$message': $(cat "$WORK/err.txt")"
  if [ "$want" = 1 ]; then
    [ "$(cat "$D/old.pce" "$D/old.json")" = $'old\nold' ] || fail "$name: a file changed"
    [ "$(wc -l <"$WORK/err.txt")" = 1 ] || fail "$name: more than one line: $(cat "$WORK/err.txt")"
  fi
  if [ "$name" = "new folder with parents" ]; then
    [ -f "$D/a/b/Alien Crush (USA).pce" ] || fail "folder dump: $(ls -R "$D")"
  fi
  if [ "$sent" = no ]; then
    [ ! -s "$WORK/trace.txt" ] || fail "$name: commands were sent"
  else
    [ -s "$WORK/trace.txt" ] || fail "$name: no command was sent"
  fi
done

# --json: the report on success, {"error": ...} on a refusal and on a failure.
rm -rf "$D"; mkdir -p "$D"; echo old >"$D/old.pce"
"$CLI" dump "$D/new.pce" --json >"$WORK/ok.json" 2>/dev/null || fail "dump --json"
isjson "$WORK/ok.json" || fail "dump --json: $(cat "$WORK/ok.json")"
status=0; "$CLI" dump "$D/old.pce" --json >"$WORK/refused.json" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "refused dump --json: status $status"
[ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["error"])' "$WORK/refused.json")" \
  = "'$D/old.pce' exists; give --force to replace it" ] || fail "refused dump --json: $(cat "$WORK/refused.json")"
"$CLI" info --json >"$WORK/info.json" 2>/dev/null || fail "info --json"
isjson "$WORK/info.json" || fail "info --json: $(cat "$WORK/info.json")"
emu_stop

# No reader at the mount any more: the failure is JSON too, with why.
for cmd in "info" "dump $D/gone.pce"; do
  status=0; $CLI $cmd --json >"$WORK/fail.json" 2>/dev/null || status=$?
  [ "$status" = 1 ] || fail "$cmd without a reader: status $status"
  python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["error"]' "$WORK/fail.json" \
    || fail "$cmd without a reader: $(cat "$WORK/fail.json")"
done
echo "quelpa-cli outputs: ok"
