#!/bin/sh
# Builds the web page and runs its tests in Debian's chromium, driven by
# playwright-core (pinned in host/web/package-lock.json; no browser of its
# own is ever downloaded), against the native program's headless captures:
# build/vistrel, which the release build makes (scripts/test.sh runs it first).
set -eu
cd "$(dirname "$0")/.."
scripts/web.sh
# playwright-core as the lock file pins it, checked against its integrity
cd host/web
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >/dev/null
exec node --test --test-reporter=spec tests/
