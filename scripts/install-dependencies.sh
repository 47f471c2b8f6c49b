#!/bin/sh
# Installs the Debian packages Vistrel needs to build, test and show its demo,
# only when some are missing. Needs root (or sudo) on a fresh machine.
# "install-dependencies.sh demo" installs only what the demo needs: the
# compiler, SDL2, libpng, zlib, ImageMagick for the pictures, the console font;
# "install-dependencies.sh web" what scripts/web.sh needs to build the page.
set -eu

demo_packages="build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
imagemagick console-data"
web_packages="build-essential cmake zlib1g-dev imagemagick console-data python3 emscripten"
if [ "${1:-}" = demo ]; then
    packages=$demo_packages
elif [ "${1:-}" = web ]; then
    packages=$web_packages
else
    packages="$demo_packages git libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
xvfb xdotool x11-apps x11-utils x11-xkb-utils xkb-data evilwm clang-14 clang-format
libclang-rt-14-dev desktop-file-utils man-db librsvg2-bin bash-completion lintian
mailcap gifsicle giflib-tools python3-pil ffmpeg qemu-user g++-s390x-linux-gnu
tmux xterm mlterm kitty libgl1-mesa-dri xfonts-base fonts-dejavu-core
$web_packages chromium nodejs"
    # npm for the page's tests, unless the installed node brings its own
    # (NodeSource's does, and Debian's npm package would clash with it)
    command -v npm >/dev/null 2>&1 || packages="$packages npm"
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
# Another package manager may hold apt's locks for minutes: on a fresh
# machine the daily update and the unattended upgrade start at boot. apt
# waits for the dpkg lock itself when given a timeout; for the lock of the
# package lists it has no such option and gives up at once, so the update is
# tried again while that lock is the reason, up to the same bound.
lock_wait_seconds=900
lists=/var/lib/apt/lists/
eval "$(apt-config shell lists Dir::State::lists/d)"
update_log=$(mktemp)
trap 'rm -f "$update_log"' EXIT
update_lists() {
    waited=0
    while :; do
        if $as_root apt-get update 2>"$update_log"; then
            cat "$update_log" >&2
            return 0
        fi
        if ! grep -q "${lists}lock" "$update_log" || [ "$waited" -ge "$lock_wait_seconds" ]; then
            cat "$update_log" >&2
            return 1
        fi
        [ "$waited" -eq 0 ] && echo "Waiting for another package manager to release the package lists..." >&2
        sleep 5
        waited=$((waited + 5))
    done
}

echo "Installing:$missing"
update_lists
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=$lock_wait_seconds $missing
