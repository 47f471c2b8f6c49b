#!/bin/sh
# Builds the decompressor's files with the reference decoder for a big-endian
# machine (s390x) and runs the check under qemu: the portable loops must give
# the reference's pixels there too (the x86-64 assembly loop is not built).
# Skips, saying why, when the cross compiler or qemu is missing
# (install-dependencies.sh installs both).
set -eu
cd "$(dirname "$0")/.."
cxx=s390x-linux-gnu-g++
if ! command -v "$cxx" >/dev/null 2>&1 || ! command -v qemu-s390x >/dev/null 2>&1; then
    echo "check-big-endian: skipped, no $cxx or qemu-s390x"
    exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cxx" -std=c++20 -O2 -static -Wall -Wextra -Werror -I. -Itests \
    tests/big_endian/lzw_big_endian.cpp gif/lzw.cpp gif/code_stream.cpp gif/expansion_loops.cpp \
    gif/read_through.cpp gif/through_run.cpp processor/features.cpp tests/support/reference_lzw.cpp \
    -o "$out/lzw_big_endian"
qemu-s390x "$out/lzw_big_endian"
