#!/bin/sh
# Fails when a C++ source or header strays from the project's .clang-format.
set -eu
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
