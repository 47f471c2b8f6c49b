#!/bin/sh
# The web page's figures: size, start, and decoding speed in the page against
# the native buffer road on the benchmark's pictures (a benchmark, not a test).
# Builds the page and the native benchmark first; extra arguments are more
# pictures.
set -eu
cd "$(dirname "$0")/.."
scripts/web.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j "${VISTREL_JOBS:-4}" --target vistrel >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${VISTREL_JOBS:-4}" --target vistrel-bench >/dev/null
pictures=build/bench-pictures
scripts/make-bench-pictures.sh "$pictures"
(cd host/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
# VISTREL_WEB_BENCH_AGAINST=DIR: this site against the one built in DIR,
# side by side in one browser, instead of against the native program.
bench=web_bench.mjs
if [ -n "${VISTREL_WEB_BENCH_AGAINST:-}" ]; then
    bench=web_against.mjs
fi
exec node "host/web/bench/$bench" "$pictures/ROSE4000.GIF" "$pictures/PLASMA1920.GIF" \
    "$pictures/GRANITE.GIF" "$pictures/WIZARD.GIF" "$pictures/LOGO16.GIF" \
    "$pictures/PLASMA16.GIF" "$pictures/ROSE320.GIF" "$@"
