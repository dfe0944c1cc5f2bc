#!/usr/bin/env bash
# Builds the Linux program (preset linux) and launches it on the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target dravin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built build/linux/dravin, but there is no display to show it on: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "Run this from a desktop session, set DISPLAY (for example DISPLAY=:0), or run it under xvfb-run." >&2
  exit 1
fi
exec build/linux/dravin
