#!/usr/bin/env bash
# Builds and runs the benchmarks, each printing its ratio against a floor
# measured in the same run: the Google Benchmark programs of bench/core and
# bench/qt, then the whole-process ones on a private X server (the ladder of
# wheel rates and the backlog, timestamp fidelity, memory per sample and
# start-up against a bare Qt window), and under Wine the ladder and the
# fidelity against a bare Win32 window and the repaint of a long flick
# against one Polyline. Not part of the tests.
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
python3 bench/process/wholeprocess.py burst fidelity memory startup || status=1

if [ "$wine" = 1 ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  echo "== repaint of a long flick (Wine)"
  scripts/wine-run.sh build/windows/bench/wine-paint/wine-paint.exe || status=1
  echo "== whole process (Wine)"
  python3 bench/process/wholeprocess.py wine wine-fidelity || status=1
fi
exit $status
