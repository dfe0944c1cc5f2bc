#!/usr/bin/env bash
# Builds and runs the benchmarks, each printing its ratio against a floor
# measured in the same run: the Google Benchmark programs of bench/core and
# bench/qt, then the whole-process ones (wheel burst and start-up against a
# bare Qt window on a private X server, and the burst under Wine against a
# bare Win32 window). Not part of the tests.
#   scripts/bench.sh            everything
#   scripts/bench.sh --no-wine  without the Windows build and Wine
set -euo pipefail
cd "$(dirname "$0")/.."

wine=1
[ "${1:-}" = --no-wine ] && wine=0

scripts/deps.sh
jobs=$(nproc)
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"

status=0
for dir in build/linux/bench/core build/linux/bench/qt; do
  [ -d "$dir" ] || continue
  for b in $(find "$dir" -maxdepth 1 -type f -executable | sort); do
    echo "== $b"
    "$b" || status=1
  done
done

echo "== whole process (Linux)"
python3 bench/process/wholeprocess.py burst startup || status=1

if [ "$wine" = 1 ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  echo "== whole process (Wine)"
  python3 bench/process/wholeprocess.py wine || status=1
fi
exit $status
