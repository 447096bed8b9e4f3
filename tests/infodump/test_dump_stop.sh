#!/usr/bin/env bash
# Ctrl-C during quelpa-cli dump, against quelpa-emu mounted over FUSE with the
# USB time model (about a second a pass of a 1 MiB card): in the first pass
# and in the second, the dump ends with exit status 1 and the stop line, and
# the file there stays as it was.
#   test_dump_stop.sh QUELPA_EMU QUELPA_CLI WORK_DIR FIXTURE_MAKER
set -euo pipefail
EMU="$1"; CLI="$2"; WORK="$3"; MAKE="$4"
source "$(dirname "$0")/emu_mount.sh"
rm -rf "$WORK"; mkdir -p "$WORK"
trap emu_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stopped="Stopped: the card was not saved; the file was left as it was."
second="No known good dump confirms this read: reading the card a second time to compare (pass 2 of 2)."

# wait_for FILE TEXT: up to 10 s for a line of FILE holding TEXT.
wait_for() {
  for _ in $(seq 500); do
    if grep -qF "$2" "$1" 2>/dev/null; then return 0; fi
    sleep 0.02
  done
  fail "no '$2' in $1: $(cat "$1" 2>/dev/null)"
}

"$MAKE" plain 0x100000 "$WORK/card.pce" >/dev/null
emu_start "$WORK/mnt" --image="$WORK/card.pce" --timing=usb-full-speed --trace="$WORK/trace.txt"
export QUELPA_DEVICE="$WORK/mnt"
for pass in 1 2; do
  echo "old image" >"$WORK/out.pce"
  : >"$WORK/trace.txt"
  "$CLI" dump "$WORK/out.pce" --force >"$WORK/dump.txt" 2>"$WORK/dump.err" &
  pid=$!
  # The card start comes after Ctrl-C is taken as a stop; the first pass's
  # reads follow it.
  if [ "$pass" = 1 ]; then
    wait_for "$WORK/trace.txt" CARD_START
    sleep 0.2
  else
    wait_for "$WORK/dump.err" "$second"
  fi
  kill -INT "$pid"
  status=0; wait "$pid" || status=$?
  [ "$status" = 1 ] || fail "pass $pass: exit status $status: $(cat "$WORK/dump.err")"
  grep -qxF "$stopped" "$WORK/dump.err" || fail "pass $pass: no stop line: $(cat "$WORK/dump.err")"
  if [ "$pass" = 1 ] && grep -qF "$second" "$WORK/dump.err"; then
    fail "pass 1: stopped only in the second pass"
  fi
  ! grep -q "Dump rom success" "$WORK/dump.err" || fail "pass $pass: said success"
  [ ! -s "$WORK/dump.txt" ] || fail "pass $pass: a result line: $(cat "$WORK/dump.txt")"
  [ "$(cat "$WORK/out.pce")" = "old image" ] || fail "pass $pass: the file was changed"
  [ "$(ls "$WORK" | grep -c '^out')" = 1 ] || fail "pass $pass: left behind: $(ls "$WORK")"
done
echo "PASS"
