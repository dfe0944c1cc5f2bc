#!/usr/bin/env bash
# Builds everything and runs every test: the Linux program and its tests,
# the same native tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and Dravin.exe with its tests under Wine.
#   scripts/test.sh [PRESET...]    the workflow presets, by default all three
# Each preset is the CMake workflow of that name (configure, build, test). A
# failing one does not stop the others: every preset runs, the summary at the
# end names each failed step and test, and the exit status is 1 if anything
# failed. Each preset's output is also kept in build/test-PRESET.log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux asan windows)
known=$(cmake --workflow --list-presets | sed -n 's/^ *"\(.*\)".*/\1/p')
for preset in "${presets[@]}"; do
  grep -qx -- "$preset" <<<"$known" || { echo "test.sh: no workflow preset \"$preset\" (there are:" $known")" >&2; exit 2; }
done

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
mkdir -p build
summary=()
passed=0 failed=0 failed_presets=0
for preset in "${presets[@]}"; do
  echo "== $preset"
  log=build/test-$preset.log
  set +e
  cmake --workflow --preset "$preset" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  # ctest's count line: "96% tests passed, 1 tests failed out of 25".
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
  if [ -n "$counts" ]; then
    read -r nfail ntotal <<<"$counts"
    passed=$((passed + ntotal - nfail)) failed=$((failed + nfail))
  fi
  if [ "$rc" = 0 ]; then
    summary+=("$preset: passed${counts:+ ($ntotal tests)}")
    continue
  fi
  failed_presets=$((failed_presets + 1))
  # The step that failed is the last one the workflow started.
  step=$(sed -n 's/^Executing workflow step [0-9]* of [0-9]*: \([a-z]*\) preset.*/\1/p' "$log" | tail -n 1)
  if [ "$step" = test ] && [ -n "$counts" ]; then
    summary+=("$preset: FAILED, $nfail of $ntotal tests:")
    while read -r name; do summary+=("    $name"); done \
      < <(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log")
  else
    summary+=("$preset: FAILED at the ${step:-first} step (see $log)")
  fi
done

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "tests: $passed passed, $failed failed"
[ "$failed_presets" = 0 ]
