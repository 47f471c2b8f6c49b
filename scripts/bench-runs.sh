#!/bin/sh
# Times whole runs of the program under the headless host against a process
# that only decodes the same file with giflib, and reports the peak memory of
# runs on pictures of growing size. Builds the bench preset (build-bench/)
# first. ROUNDS runs of each (default 40) go in batches of BATCH
# (default 4), a batch of ours then one of giflib's, so that the machine's
# speed, which drifts over seconds, is about the same for both sides of each
# ratio; the medians of the batches and of their ratios are printed. VISTREL
# names another build of the program to time in its place.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target vistrel giflib-decode >/dev/null
rounds=${ROUNDS:-40}
batch=${BATCH:-4}
pictures=build-bench/pictures
scripts/make-bench-pictures.sh "$pictures"
[ -f "$pictures/ONE.GIF" ] || convert -size 1x1 xc:navy "$pictures/ONE.GIF"
script=$(mktemp)
times=$(mktemp)
trap 'rm -f "$script" "$times"' EXIT
# The picture is shown, the key already waiting ends the run.
echo 'key SPACE' >"$script"
vistrel=${VISTREL:-$(pwd)/build-bench/vistrel}
giflib=$(pwd)/build-bench/giflib-decode

# Milliseconds a run of the command takes, on average over one batch.
batch_ms() {
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$batch" ]; do
        "$@" >/dev/null 2>&1 </dev/null
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo "$start $end $batch" | awk '{ printf "%.4f", ($2 - $1) / $3 / 1e6 }'
}

cd "$pictures"
export VISTREL_HOST=headless VISTREL_SCRIPT="$script"
for picture in ONE.GIF ROSE4000.GIF; do
    : >"$times"
    done_runs=0
    while [ "$done_runs" -lt "$rounds" ]; do
        echo "$(batch_ms "$vistrel" "$picture") $(batch_ms "$giflib" "$picture")" >>"$times"
        done_runs=$((done_runs + batch))
    done
    awk -v picture="$picture" '
        function median(a, n,    i, j, t) {
            for (i = 2; i <= n; ++i)
                for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { ours[NR] = $1; theirs[NR] = $2; ratio[NR] = $1 / $2 }
        END {
            printf "%s whole run %.2f ms, giflib-decode process %.2f ms, ratio %.2f (median of %d paired batches)\n",
                picture, median(ours, NR), median(theirs, NR), median(ratio, NR), NR
        }' "$times"
done
for picture in ONE.GIF LOGO16.GIF PLASMA1920.GIF ROSE4000.GIF; do
    ours=$(/usr/bin/time -f %M "$vistrel" "$picture" 2>&1 >/dev/null | tail -n 1)
    theirs=$(/usr/bin/time -f %M "$giflib" "$picture" 2>&1 >/dev/null | tail -n 1)
    echo "$picture peak resident: ours ${ours} KiB, giflib-decode ${theirs} KiB"
done
