#!/bin/sh
# Builds the Debian package of a release build with CPack, checks what it
# holds and has lintian judge it: errors fail, warnings are shown. With
# --install (scripts/test.sh, as root) it also installs the package with
# dpkg, runs the installed program and removes the package again.
set -eu
build_dir=$1
install=${2:-}
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "package test skipped: the package is made from the release build"
    exit 77
fi
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "package test skipped: $tool is not installed"
        exit 77
    fi
done
work=$(mktemp -d)
installed=""
cleanup() {
    if [ -n "$installed" ]; then
        dpkg --purge vistrel >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
package=$(ls "$work"/vistrel_*.deb)

dpkg-deb -c "$package" | awk '{ print $6 }' >"$work/contents"
for path in ./usr/bin/vistrel ./usr/share/man/man1/vistrel.1.gz \
    ./usr/share/applications/vistrel.desktop \
    ./usr/share/icons/hicolor/48x48/apps/vistrel.png \
    ./usr/share/icons/hicolor/scalable/apps/vistrel.svg \
    ./usr/share/bash-completion/completions/vistrel ./usr/lib/mime/packages/vistrel \
    ./usr/share/doc/vistrel/copyright ./usr/share/doc/vistrel/changelog.gz; do
    if ! grep -qx "$path" "$work/contents"; then
        echo "the package holds no $path"
        cat "$work/contents"
        exit 1
    fi
done
dpkg-deb -f "$package" Depends Recommends >"$work/relations"
for needed in libpng16-16 zlib1g console-data libsdl2-2.0-0; do
    if ! grep -q "$needed" "$work/relations"; then
        echo "the package does not name $needed:"
        cat "$work/relations"
        exit 1
    fi
done

if command -v lintian >/dev/null; then
    # --fail-on error: warnings and notes are shown, only errors fail.
    lintian --fail-on error --info "$package" || {
        echo "lintian found errors in the package"
        exit 1
    }
else
    echo "lintian is not installed: the package is not checked by it"
fi

[ "$install" = --install ] || {
    echo "package ok"
    exit 0
}
if [ "$(id -u)" -ne 0 ]; then
    echo "package installation skipped: dpkg -i needs root"
    exit 0
fi
# Leave a vistrel that the machine already has as it is.
if dpkg-query -W -f='${Status}' vistrel 2>/dev/null | grep -q "install ok installed" ||
    [ -e /usr/bin/vistrel ]; then
    echo "package installation skipped: vistrel is installed on this machine already"
    exit 0
fi
# dpkg has no lock timeout of its own: another package manager at work is
# waited for, within a bound.
tries=0
run_dpkg() {
    until LC_ALL=C dpkg "$@" >"$work/dpkg.log" 2>&1; do
        tries=$((tries + 1))
        if ! grep -q "frontend lock\|lock was locked" "$work/dpkg.log" || [ "$tries" -ge 60 ]; then
            cat "$work/dpkg.log"
            echo "dpkg $* failed"
            exit 1
        fi
        sleep 5
    done
}
installed=yes
run_dpkg -i "$package"
version=$(/usr/bin/vistrel --version)
if [ "$version" != "vistrel 2.0" ]; then
    echo "the installed vistrel --version printed: $version"
    exit 1
fi
man -w vistrel >/dev/null
# The installed program shows a picture headless and captures the text screen
# drawn with console-data's font.
pictures="$work/pictures"
mkdir "$pictures"
printf 'GIF89a\001\000\001\000\200\000\000\377\377\377\000\000\000,\000\000\000\000\001\000\001\000\000\002\002D\001\000;' \
    >"$pictures/dot.gif"
printf 'idle\ncapture list.png\nkey ESC\n' >"$work/script"
(cd "$pictures" && VISTREL_HOST=headless VISTREL_SCRIPT="$work/script" /usr/bin/vistrel >/dev/null)
test "$(od -An -tx1 -N4 "$pictures/list.png" | tr -d ' ')" = 89504e47
if command -v update-mime >/dev/null && ! grep -q '^image/gif; vistrel ' /etc/mailcap; then
    echo "the mailcap entry is not in /etc/mailcap after the install"
    exit 1
fi

run_dpkg --purge vistrel
installed=""
if [ -e /usr/bin/vistrel ] || grep -q '^image/gif; vistrel ' /etc/mailcap 2>/dev/null; then
    echo "the package left files behind after dpkg --purge"
    exit 1
fi
echo "package installs, runs and uninstalls: ok"
