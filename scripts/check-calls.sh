#!/bin/sh
# Fails when a folder's library uses a symbol defined in a program folder it
# may not use: the calls' side of the layer rule, run by the build over the
# libraries it just made. Each argument is FOLDER=LIBRARY=USED, USED the
# folders FOLDER's library declares, comma-separated. A symbol no folder
# defines (the C++ runtime's, zlib's...) is the linker's to find.
# NM names the nm to use (default nm).
set -eu
nm=${NM:-nm}
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

for entry; do
    folder=${entry%%=*}
    rest=${entry#*=}
    library=${rest%%=*}
    # strong definitions only: an inline function or template that several
    # folders define alike belongs to none of them
    "$nm" -g --defined-only "$library" | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ { print $3 }' |
        sort -u >"$lists/$folder.defined"
    "$nm" -u "$library" | awk '$1 == "U" { print $2 }' | sort -u >"$lists/$folder.used"
done

status=0
for entry; do
    folder=${entry%%=*}
    used=",${entry##*=},"
    for other in "$@"; do
        other=${other%%=*}
        case $used in *",$other,"*) continue ;; esac
        [ "$other" = "$folder" ] && continue
        for symbol in $(comm -12 "$lists/$folder.used" "$lists/$other.defined"); do
            name=$(echo "$symbol" | c++filt 2>/dev/null || echo "$symbol")
            echo "$folder/ uses $name of $other/, which $folder/ must not use" >&2
            status=1
        done
    done
done
exit $status
