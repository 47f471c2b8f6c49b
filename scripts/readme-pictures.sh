#!/bin/sh
# Makes the README's pictures again with the headless host from the demo
# pictures: the selection screen, a picture in mode 16, a dithered picture.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target vistrel
demo=$top/build/demo
scripts/make-demo-pictures.sh "$demo"
cd "$demo"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
run() {
    printf '%s\n' "$2" >"$script"
    VISTREL_HOST=headless VISTREL_SCRIPT="$script" "$top/build/vistrel" $1 >/dev/null || true
}
run "" "idle
capture $top/docs/selection-screen.png
key ESC"
run "WIZARD" "idle
capture $top/docs/mode16.png
key ESC
key ESC"
# ROSE.GIF is the fourth entry by name; SPACE decodes it ahead into the
# buffer, ENTER presents it in 2 x 2 dithered blocks.
run "" "idle
key DOWN DOWN DOWN SPACE
idle
key ENTER
idle
capture $top/docs/dithered.png
key ENTER
idle
key ESC"
echo "pictures written to docs/"
