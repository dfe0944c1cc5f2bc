#!/usr/bin/env bash
# Makes the two packages: build/linux/packages/dravin_VERSION_ARCH.deb (its
# dependencies computed from the binary) and
# build/windows/packages/Dravin-VERSION-win32.zip (the stripped Dravin.exe,
# ReadMe.txt and LICENSE.txt). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
for preset in linux windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  program=dravin; [ "$preset" = windows ] && program=Dravin
  cmake --build --preset "$preset" --target "$program"
  cpack --preset "$preset"
done
echo
ls -l build/linux/packages/*.deb build/windows/packages/*.zip
