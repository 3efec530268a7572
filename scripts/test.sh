#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite twice: a normal
# build with warnings as errors (through ctest), and a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600)
}

# The sanitizer build runs each test binary whole, the two side by side: one
# process per test (as ctest runs them) costs ten times the CPU under the
# sanitizers. Each binary's output goes to a log printed after it ends; the last
# line says how many binaries passed and failed.
run_whole() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local bins=() pids=() passed=0 failed=0 i
  for b in torqave_tests torqave_ui_tests; do
    [[ -x "$dir/tests/$b" ]] && bins+=("$b")
  done
  for b in "${bins[@]}"; do
    # Qt and Qt Charts keep process-long allocations: the window tests skip the leak check.
    local asan=${ASAN_OPTIONS:-}
    [[ $b == torqave_ui_tests ]] && asan="${asan:+$asan:}detect_leaks=0"
    (cd "$dir/tests" && ASAN_OPTIONS=$asan "./$b" >"$b.log" 2>&1) &
    pids+=($!)
  done
  for i in "${!bins[@]}"; do
    if wait "${pids[$i]}"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
    fi
    cat "$dir/tests/${bins[$i]}.log"
  done
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 && $passed -gt 0 ]]
}

echo "== normal build"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORQAVE_WERROR=ON
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_whole build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTORQAVE_WERROR=ON -DTORQAVE_SANITIZE=ON
