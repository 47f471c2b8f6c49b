#!/bin/sh
# Fails when a source folder includes a header of a folder it must not see.
# The folders depend one way: each may include only the folders listed for it.
# viewer/ holds what the entry shares with the screens below it (settings,
# decode messages, typed file patterns), so it sits under selection and slides.
# processor/ answers what the host processor can do, for the pattern fill, the
# buffer writers and the decompressor alike, so it sits under all three.
# The program's folders reach platform/ through its two doors only,
# system_services.h and display_adapter.h; the files behind them are the
# emulated PC's own (and the hosts'). The web host (host/web) sees what the
# hosts see and the hosts' shared parts; its benchmark, like bench/, reaches
# the decoder itself.
# The build holds the same order for calls: each folder is a library that
# links only the folders listed here (CMakeLists.txt), is linked alone with
# them, and uses no symbol of any other folder (check-calls.sh).
set -eu
cd "$(dirname "$0")/.."

allowed() {
    case $1 in
    processor) echo "" ;;
    platform) echo "" ;;
    colour) echo "processor platform" ;;
    raster) echo "processor platform colour" ;;
    gif) echo "processor platform colour raster" ;;
    viewer) echo "platform colour raster gif" ;;
    selection) echo "platform colour raster gif viewer" ;;
    slides) echo "platform colour raster gif viewer selection" ;;
    shell) echo "platform colour raster gif viewer selection slides" ;;
    host) echo "platform shell" ;;
    host/web) echo "platform shell host" ;;
    esac
}

status=0
for folder in processor platform colour raster gif viewer selection slides shell host host/web; do
    permitted="$folder $(allowed "$folder")"
    for file in $(ls "$folder"/*.cpp "$folder"/*.h 2>/dev/null); do
        for used in $(sed -n 's|^#include "\(.*\)/[^/]*"|\1|p' "$file" | sort -u); do
            case " $permitted " in
            *" $used "*) ;;
            *)
                echo "$file includes $used/, which $folder/ must not see" >&2
                status=1
                ;;
            esac
        done
    done
done
for folder in colour raster gif viewer selection slides shell; do
    for file in $(ls "$folder"/*.cpp "$folder"/*.h 2>/dev/null); do
        for used in $(sed -n 's|^#include "platform/\(.*\)"|\1|p' "$file" | sort -u); do
            case $used in
            system_services.h | display_adapter.h) ;;
            *)
                echo "$file includes platform/$used, behind the program's doors" >&2
                status=1
                ;;
            esac
        done
    done
done
exit $status
