#!/usr/bin/env bash
# Builds the tool and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build
cmake --build build -j "$jobs"

# --- Windows program: cross-built for the tests that run it under Wine -------
# The tests look for it in build/mingw; without MinGW-w64 they report
# themselves skipped, and under CI=true the build below fails instead.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null || [[ ${CI:-} == true ]]; then
  cmake -S . -B build/mingw --toolchain cmake/mingw-w64-x86_64.cmake -DFRAMEPOKE_TESTS=OFF
  cmake --build build/mingw -j "$jobs"
fi
# --- end of Windows program ---------------------------------------------------
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"
