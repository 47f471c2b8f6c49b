#!/bin/sh
# Installs the Debian packages Vistrel needs to build, test and show its demo,
# only when some are missing. Needs root (or sudo) on a fresh machine.
set -eu

packages="build-essential cmake pkg-config git libsdl2-dev libpng-dev zlib1g-dev
libgtest-dev libgmock-dev libbenchmark-dev libgif-dev imagemagick console-data
xvfb xdotool x11-apps x11-utils x11-xkb-utils xkb-data evilwm clang-14 clang-format libclang-rt-14-dev desktop-file-utils man-db"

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
