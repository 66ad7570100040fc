#!/usr/bin/env bash
# Builds the tool and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DFRAMEPOKE_WERROR=ON
cmake --build build -j "$jobs"

# --- Windows program: cross-built for the tests that run it under Wine -------
# The tests look for it in build/mingw; without MinGW-w64 they report
# themselves skipped, and under CI=true the build below fails instead.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null || [[ ${CI:-} == true ]]; then
  cmake -S . -B build/mingw --toolchain cmake/mingw-w64-x86_64.cmake -DFRAMEPOKE_WERROR=ON -DFRAMEPOKE_TESTS=OFF
  cmake --build build/mingw -j "$jobs"
fi
# --- end of Windows program ---------------------------------------------------

# --- arm64 .deb: the tool cross-built for aarch64 -----------------------------
# package_deb_arm64 packages it from build/deb-arm64 and runs it under
# qemu-aarch64; without the cross compiler it reports itself skipped, and
# under CI=true the build below fails instead.
if command -v aarch64-linux-gnu-g++ >/dev/null || [[ ${CI:-} == true ]]; then
  cmake -S . -B build/deb-arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DFRAMEPOKE_WERROR=ON -DFRAMEPOKE_TESTS=OFF
  cmake --build build/deb-arm64 -j "$jobs"
fi
# --- end of arm64 .deb --------------------------------------------------------
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

# --- Sanitizer run ----------------------------------------------------------
# The whole suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer (-DFRAMEPOKE_SANITIZE=ON) in its own build folder. The Windows
# program and the release packages are not built this way; their tests run
# in the normal build only. Nor is the out-of-memory test: the sanitizers
# reserve more address space than its limit allows.
cmake -S . -B build-asan -DFRAMEPOKE_WERROR=ON -DFRAMEPOKE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" -LE 'windows|packages' \
  -E 'Hardening.ExhaustedMemoryEndsWithItsMessage'
# --- end of sanitizer run ---------------------------------------------------

# --- Fuzzing ----------------------------------------------------------------
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/: first the
# inputs kept in fuzz/corpus/<target>/ are replayed as regression tests, then
# each target runs for FUZZ_SECONDS (default 30). A finding fails the run;
# libFuzzer saves its input into the target's corpus folder, to be committed
# there and replayed from then on.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_seconds=${FUZZ_SECONDS:-30}
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure --no-tests=error
  for target in options base_name generator; do
    work=$(mktemp -d)
    log=$(mktemp)
    if ! timeout $((fuzz_seconds + 120)) "build-fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
        -timeout=10 -artifact_prefix="fuzz/corpus/$target/" "$work" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz_$target: finding above; its input was saved in fuzz/corpus/$target/"
      exit 1
    fi
    echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)"
    rm -rf "$work" "$log"
  done
elif [[ "${CI:-}" == true ]]; then
  echo "FAILED: fuzzing needs clang++ (Debian packages clang and libclang-rt-14-dev)"
  exit 1
else
  echo "SKIPPED: fuzzing needs clang++ (Debian packages clang and libclang-rt-14-dev)"
fi
# --- end of fuzzing ---------------------------------------------------------
