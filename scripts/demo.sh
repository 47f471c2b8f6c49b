#!/bin/sh
# Shows Vistrel on a folder of demo pictures: installs what is missing, builds,
# makes the pictures and opens the selection screen on them in a window.
# Pass "slides" to play the demo slide show instead.
set -eu
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target vistrel
demo=build/demo
scripts/make-demo-pictures.sh "$demo"
cd "$demo"
if [ "${1:-}" = slides ]; then
    exec ../vistrel @DEMO
fi
exec ../vistrel
