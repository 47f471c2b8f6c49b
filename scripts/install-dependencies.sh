#!/bin/sh
# Installs the Debian packages Vistrel needs to build, test and show its demo,
# only when some are missing. Needs root (or sudo) on a fresh machine.
# "install-dependencies.sh demo" installs only what the demo needs: the
# compiler, SDL2, libpng, zlib, ImageMagick for the pictures, the console font.
set -eu

demo_packages="build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
imagemagick console-data"
if [ "${1:-}" = demo ]; then
    packages=$demo_packages
else
    packages="$demo_packages git libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
xvfb xdotool x11-apps x11-utils x11-xkb-utils xkb-data evilwm clang-14 clang-format
libclang-rt-14-dev desktop-file-utils man-db"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
