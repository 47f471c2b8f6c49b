#!/bin/sh
# Builds the web page into build-web/: index.html, page.js, the program in
# vistrel.js (for browsers that switch stacks) and vistrel-asyncify.js (for
# the others), each with its WebAssembly inside, and the demo pictures in demo/,
# a static site for any file server (python3 -m http.server -d build-web).
# Needs Debian's emscripten (scripts/install-dependencies.sh installs it),
# g++ and zlib for the font table, ImageMagick for the demo pictures.
set -eu
cd "$(dirname "$0")/.."
jobs=${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
site=build-web
work=build-web-work
# Debian's emscripten runs its own steps under node, which finds Debian's
# JavaScript modules only there.
export NODE_PATH=/usr/share/nodejs
scripts/install-dependencies.sh web
for tool in emcmake em++ g++ convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "web.sh: $tool is missing; run scripts/install-dependencies.sh" >&2
        exit 1
    fi
done
mkdir -p "$work/font" "$site"

# The glyphs as the native hosts read them from the console font.
g++ -std=c++20 -O1 -I. host/web/font_table_maker.cpp platform/font.cpp platform/cp437.cpp platform/utf8.cpp \
    -lz -o "$work/font-table-maker"
"$work/font-table-maker" >"$work/font/font_glyphs.inc.new"
mv "$work/font/font_glyphs.inc.new" "$work/font/font_glyphs.inc"

emcmake cmake -S host/web -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DVISTREL_FONT_GLYPHS="$PWD/$work/font" >/dev/null
cmake --build "$work/build" -j "$jobs"

cp "$work/build/vistrel.js" "$work/build/vistrel-asyncify.js" host/web/index.html host/web/page.js "$site/"
scripts/make-demo-pictures.sh "$site/demo" >/dev/null
# The demo folder's names, for servers that list no folders.
python3 -c 'import json, os, sys; print(json.dumps(sorted(n for n in os.listdir(sys.argv[1]) if n != "files.json")))' \
    "$site/demo" >"$site/demo/files.json"
echo "web.sh: the site is in $site/ (python3 -m http.server -d $site, then open" \
    "http://localhost:8000/?gif=demo/)"
