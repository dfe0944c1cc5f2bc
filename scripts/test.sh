#!/usr/bin/env bash
# Builds everything and runs every test: the Linux program and its tests,
# the same native tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and Dravin.exe with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc)
for preset in linux asan windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
