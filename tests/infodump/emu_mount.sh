# Mounting quelpa-emu for a shell test: emu_start MOUNTPOINT OPTIONS... starts
# it in the background and waits for the mount; emu_stop unmounts it. Every
# device command of a test must name this mount (QUELPA_DEVICE or --device),
# since other mounts of quelpa-emu may exist on the machine.

emu_pid=""
emu_mnt=""

# mountinfo: field 5 is the mount point, the file system type follows " - ".
emu_mounted() {
  awk -v m="$emu_mnt" '$5 == m && / - fuse\.quelpa-emu / { found = 1 } END { exit !found }' /proc/self/mountinfo
}

emu_stop() {
  if [ -n "$emu_pid" ]; then
    kill -TERM "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
    emu_pid=""
  fi
  if [ -n "$emu_mnt" ] && emu_mounted; then
    fusermount3 -u -z "$emu_mnt" 2>/dev/null || true
  fi
}

emu_start() {
  # The programs' learned card checksums stay in the test's folder.
  export XDG_DATA_HOME
  XDG_DATA_HOME="$(dirname "$1")/xdg-data"
  emu_mnt="$1"; shift
  mkdir -p "$emu_mnt"
  "$EMU" "$emu_mnt" "$@" 2>"$emu_mnt.stderr" &
  emu_pid=$!
  for _ in $(seq 100); do
    if emu_mounted; then return 0; fi
    if ! kill -0 "$emu_pid" 2>/dev/null; then
      echo "quelpa-emu ended before mounting: $(cat "$emu_mnt.stderr")" >&2; emu_pid=""; return 1
    fi
    sleep 0.05
  done
  echo "quelpa-emu did not mount within 5 s: $(cat "$emu_mnt.stderr")" >&2
  return 1
}
