#!/bin/sh
# Installs into a temporary prefix and checks what a packager and a desktop
# see: the binary, a man page that renders without warnings, a valid desktop
# entry that offers the program for GIF files with its icon, the icon in both
# sizes, the bash completion, the mailcap entry and the package's documents.
set -eu
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/vistrel"
page="$prefix/share/man/man1/vistrel.1.gz"
test -f "$page"
warnings=$(MANWIDTH=80 man -l --warnings "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man page warnings: $warnings"
    exit 1
fi
for section in EXAMPLES "SEE ALSO"; do
    if ! gzip -dc "$page" | grep -q "^\.SH \"*$section\"*\$"; then
        echo "man page has no $section section"
        exit 1
    fi
done
entry="$prefix/share/applications/vistrel.desktop"
desktop-file-validate "$entry"
grep -q '^MimeType=image/gif;' "$entry"
# every file a file manager hands over, so that several make the list
grep -q '^Exec=vistrel -- %F$' "$entry"
grep -q '^Icon=vistrel$' "$entry"

icons="$prefix/share/icons/hicolor"
grep -q '<svg' "$icons/scalable/apps/vistrel.svg"
if grep -q '^VISTREL_RSVG_CONVERT:FILEPATH=.*-NOTFOUND' "$build_dir/CMakeCache.txt"; then
    echo "rsvg-convert was not found at configure time: no 48 px icon to check"
else
    # The PNG signature, then the IHDR chunk: width and height, 48 each.
    header=$(od -An -tx1 -N24 "$icons/48x48/apps/vistrel.png" | tr -d ' \n')
    case $header in
    89504e470d0a1a0a0000000d494844520000003000000030) ;;
    *)
        echo "48x48/apps/vistrel.png is not a 48 x 48 PNG: $header"
        exit 1
        ;;
    esac
fi

test -f "$prefix/share/bash-completion/completions/vistrel"
grep -q '^image/gif; vistrel ' "$prefix/lib/mime/packages/vistrel"
# Without a display, a mail reader's terminal gets the terminal host.
grep -q '^image/gif; vistrel -- %s; needsterminal;' "$prefix/lib/mime/packages/vistrel"
test -f "$prefix/share/doc/vistrel/copyright"
gzip -t "$prefix/share/doc/vistrel/changelog.gz"
echo "install ok"
