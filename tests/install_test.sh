#!/bin/sh
# Installs into a temporary prefix and checks what a packager and a desktop
# see: the binary, a man page that renders without warnings, a valid desktop
# entry that offers the program for GIF files.
set -eu
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/vistrel"
page="$prefix/share/man/man1/vistrel.1"
test -f "$page"
warnings=$(MANWIDTH=80 man -l --warnings "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man page warnings: $warnings"
    exit 1
fi
entry="$prefix/share/applications/vistrel.desktop"
desktop-file-validate "$entry"
grep -q '^MimeType=image/gif;' "$entry"
grep -q '^Exec=vistrel %f' "$entry"
echo "install ok"
