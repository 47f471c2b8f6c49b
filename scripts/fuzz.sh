#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer and runs each for SECONDS (default 60; a longer run: scripts/fuzz.sh 3600),
# all targets at once. VISTREL_FUZZ_BUILD names another build directory (default
# build-fuzz). Fails on any finding; a crashing input is left in BUILD/findings.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${VISTREL_FUZZ_BUILD:-$(pwd)/build-fuzz}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
# lean_decode: one decode an input (many more inputs a minute), from the
# decode target's seeds; lzw: one image's data, every code loop against the
# tests' reference decoder
targets="decode lean_decode path slide lzw"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVISTREL_FUZZ=ON -DVISTREL_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}" \
    --target decode_fuzzer lean_decode_fuzzer path_fuzzer slide_fuzzer lzw_fuzzer fuzz_seeds

rm -rf "$build/corpus" "$build/findings" "$build/seeds"
mkdir -p "$build/findings"
for target in $targets; do
    mkdir -p "$build/corpus/$target"
done
"$build/tests/fuzz/fuzz_seeds" "$build/seeds/decode" "$build/seeds/path" "$build/seeds/slide" \
    "$build/seeds/lzw"
cp -r "$build/seeds/decode" "$build/seeds/lean_decode"

echo "fuzzing $targets for $seconds s each, side by side"
for target in $targets; do
    (
        "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/findings/$target-" \
            "$build/corpus/$target" "$build/seeds/$target" 2>"$build/$target.log"
        echo $? >"$build/$target.status"
    ) &
done
wait

failed=0
for target in $targets; do
    if [ "$(cat "$build/$target.status")" != 0 ]; then
        tail -40 "$build/$target.log"
        echo "fuzzer $target found a fault; inputs in $build/findings"
        failed=1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log" || true
    echo "corpus $target: $(ls "$build/corpus/$target" | wc -l) inputs"
done
exit $failed
