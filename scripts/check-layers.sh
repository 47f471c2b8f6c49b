#!/bin/sh
# Fails when a source folder includes a header of a folder it must not see.
# The folders depend one way: each may include only the folders listed for it.
# shell/common holds what the entry shares with the screens below it (settings,
# decode messages, file specifications), so it sits under selection and slides.
# The program's folders reach platform/ through its two doors only,
# system_services.h and display_adapter.h; the files behind them are the
# emulated PC's own (and the hosts').
set -eu
cd "$(dirname "$0")/.."

allowed() {
    case $1 in
    platform) echo "" ;;
    colour) echo "platform" ;;
    raster) echo "platform colour" ;;
    gif) echo "platform colour raster" ;;
    shell/common) echo "platform colour raster gif" ;;
    selection) echo "platform colour raster gif shell/common" ;;
    slides) echo "platform colour raster gif shell/common selection" ;;
    shell) echo "platform colour raster gif shell/common selection slides" ;;
    host) echo "platform shell" ;;
    esac
}

status=0
for folder in platform colour raster gif shell/common selection slides shell host; do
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
for folder in colour raster gif shell/common selection slides shell; do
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
