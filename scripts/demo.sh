#!/bin/sh
# Shows Vistrel on a folder of demo pictures: installs what is missing, builds,
# makes the pictures and opens the selection screen on them in a window.
# Pass "slides" to play the demo slide show instead.
set -eu
cd "$(dirname "$0")/.."
# Only what the demo needs: no test toolchain, and a build of its own
# without the tests, so that build/ stays as the developer left it.
scripts/install-dependencies.sh demo
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF >/dev/null
cmake --build build-demo -j "${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target vistrel
demo=build-demo/demo
scripts/make-demo-pictures.sh "$demo"
cd "$demo"
if [ "${1:-}" = slides ]; then
    exec ../vistrel @DEMO
fi
exec ../vistrel
