#!/usr/bin/env bash
# The test suite under the sanitizers:
#   asan  every test, built with AddressSanitizer + UndefinedBehaviorSanitizer
#         (build-asan/, the "asan" preset's flags)
#   tsan  the tests labelled "gui" (the window and the worker threads) but the
#         fault matrix, built with ThreadSanitizer (build-tsan/, only those
#         tests are built)
# Usage: scripts/sanitizers.sh [asan|tsan|all] [CTEST ARGS ...]   (default: all)
# Leaks inside Qt's offscreen platform and fontconfig are suppressed
# (scripts/sanitizers/lsan.supp); a leak or a race in our code fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
shift || true
supp="$PWD/scripts/sanitizers"
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
export QT_QPA_PLATFORM=offscreen

asan() {
  cmake --preset asan -DQUELPA_WERROR="$werror" >/dev/null
  cmake --build build-asan -j"$(nproc)"
  # Full allocation stacks, so that leaks inside Qt's platform plugin are
  # told apart by the function of Qt's that made them.
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
  LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" \
      -E '^device_win32_compiles$' "$@"   # a MinGW compile, nothing of this build
}

tsan() {
  cmake --preset tsan -DQUELPA_WERROR="$werror" >/dev/null
  # Only what the tests labelled gui need, but the fault matrix: it runs
  # alone for four minutes under TSan, its worker threads are those the
  # window's tests race-check here, and ASan runs it in full.
  local skip='^fault_matrix$'
  mapfile -t tests < <(ctest --test-dir build-tsan -N -L gui -E "$skip" |
                         sed -n 's/^ *Test *#[0-9]*: //p')
  if ((${#tests[@]} == 0)); then
    echo "sanitizers: no tests labelled gui" >&2
    return 1
  fi
  cmake --build build-tsan -j"$(nproc)" --target "${tests[@]}"
  TSAN_OPTIONS="suppressions=$supp/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -L gui -E "$skip" "$@"
}

case "$which" in
  asan) asan "$@" ;;
  tsan) tsan "$@" ;;
  all) asan "$@"; tsan "$@" ;;
  *) echo "usage: scripts/sanitizers.sh [asan|tsan|all] [CTEST ARGS ...]" >&2; exit 2 ;;
esac
