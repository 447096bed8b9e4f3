#!/usr/bin/env bash
# Installs what is missing, builds and starts the GUI.
#   ./run.sh            English user interface
#   ./run.sh --chinese  Simplified Chinese (places quelpa_chs.qm next to the program)
set -euo pipefail
cd "$(dirname "$0")"

qm=OFF
for arg in "$@"; do
  case "$arg" in
    --chinese) qm=ON ;;
    -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

scripts/deps.sh run

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "run.sh: start it from a desktop session, or under a virtual one: xvfb-run ./run.sh" >&2
  exit 1
fi

# Reuse build/ as ./test.sh left it; a first build is an optimised one.
type=()
[[ -f build/CMakeCache.txt ]] || type=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B build "${type[@]}" -DQUELPA_QM_NEXT_TO_EXE="$qm" >/dev/null
cmake --build build -j"$(nproc)" --target quelpa

exec build/bin/quelpa
