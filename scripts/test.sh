#!/bin/sh
# Runs every test: installs what is missing, checks the format and the
# folders' includes, checks the decompressor on a big-endian machine (s390x
# under qemu), builds the release and the sanitizer builds with warnings as
# errors (each folder's link check among them), runs the whole suite in both
# (the decoder and writer tests a third time on an emulated baseline x86-64),
# builds the web page and runs its tests in chromium, builds the benchmarks,
# and runs the fuzzers for a bounded time.
set -eu
cd "$(dirname "$0")/.."
jobs=${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install-dependencies.sh
scripts/check-format.sh
scripts/check-layers.sh
scripts/check-big-endian.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# What only root may do (CI runs as root): the install script waiting while
# another package manager holds apt's locks, and the Debian package
# installed with dpkg, run and removed again.
tests/install_dependencies_test.sh build/tests/hold_lock
tests/package_test.sh build --install
# The web page in a real browser, compared with the release build's captures.
scripts/web-test.sh

# The decoder, writer, colour and adapter tests again on an emulated x86-64
# without BMI2, AVX2 and AVX-512 (qemu-user's Nehalem reports its model's
# features, not the host's), so that every choice by the processor's
# features takes the baseline and portable paths.
for folder in gif raster colour platform; do
    VISTREL_BASELINE_PROCESSOR=1 qemu-x86_64 -cpu Nehalem "build/tests/test_$folder" --gtest_brief=1
done

cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j "$jobs"
ctest --preset asan-ubsan -j "$jobs"

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh "${VISTREL_FUZZ_SECONDS:-60}"
fi
echo "All tests passed."
