#!/bin/sh
# Times whole runs of the program under the headless host against a process
# that only decodes the same file with giflib, and reports the peak memory of
# runs on pictures of growing size. Run after a release build (vistrel,
# giflib-decode); ROUNDS runs of each are averaged. VISTREL names another
# build of the program to time in its place.
set -eu
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-40}
pictures=build/bench-pictures
scripts/make-bench-pictures.sh "$pictures"
[ -f "$pictures/ONE.GIF" ] || convert -size 1x1 xc:navy "$pictures/ONE.GIF"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
# The picture is shown, the key already waiting ends the run.
echo 'key SPACE' >"$script"
vistrel=${VISTREL:-$(pwd)/build/vistrel}
giflib=$(pwd)/build/giflib-decode

# Milliseconds a command takes on average over the rounds.
average_ms() {
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$rounds" ]; do
        "$@" >/dev/null 2>&1 </dev/null
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo "$start $end $rounds" | awk '{ printf "%.2f", ($2 - $1) / $3 / 1e6 }'
}

cd "$pictures"
export VISTREL_HOST=headless VISTREL_SCRIPT="$script"
for picture in ONE.GIF ROSE4000.GIF; do
    ours=$(average_ms "$vistrel" "$picture")
    theirs=$(average_ms "$giflib" "$picture")
    echo "$picture whole run ${ours} ms, giflib-decode process ${theirs} ms," \
        "ratio $(echo "$ours $theirs" | awk '{ printf "%.2f", $1 / $2 }')"
done
for picture in ONE.GIF LOGO16.GIF PLASMA1920.GIF ROSE4000.GIF; do
    ours=$(/usr/bin/time -f %M "$vistrel" "$picture" 2>&1 >/dev/null | tail -n 1)
    theirs=$(/usr/bin/time -f %M "$giflib" "$picture" 2>&1 >/dev/null | tail -n 1)
    echo "$picture peak resident: ours ${ours} KiB, giflib-decode ${theirs} KiB"
done
