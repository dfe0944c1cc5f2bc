#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; silent when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-wayland
  libxtst-dev
  xvfb xauth xdotool openbox imagemagick x11-xserver-utils x11-utils xdg-utils python3
  sway grim
  desktop-file-utils appstream dpkg-dev file
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32
)

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

missing=()
for p in "${packages[@]}"; do
  # wine32 is an i386 package; dpkg names it with its architecture.
  q=$p; [ "$p" = wine32 ] && q=wine32:i386
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ "$need_i386" = 0 ] && [ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
echo "Installing: ${missing[*]}" >&2
[ "$need_i386" = 1 ] && $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
