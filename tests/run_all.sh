#!/usr/bin/env bash
# Installs the Debian packages the tests need, builds the tool and runs the
# whole test suite: natively on x86-64 (g++, the assemblers, Windows under
# Wine, the packages), cross-built for aarch64 and s390x under qemu-user,
# for i686 run natively, with g++ 11, with clang and libc++, with the
# sanitizers, and the fuzz targets. JOBS sets the parallel jobs (default:
# all processors). RUN_ALL_STAGES, a comma-separated list of stage names
# (native, cross, i686, gcc11, libcxx, asan, fuzz), runs only those; each
# stage left out says so. The expensive tests (ctest label expensive: inputs
# past 2 and 4 GiB, a 4.5 GB output) run in the native and i686 stages
# only, where 32-bit and 64-bit file sizes are in play; RUN_ALL_EXPENSIVE=0
# leaves them out there too (tests/debian13.sh sets it: the host's run has
# them, on the same kernel and file system).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# --- Stages and the host ------------------------------------------------------
stages=${RUN_ALL_STAGES:-native,cross,i686,gcc11,libcxx,asan,fuzz}
left_out=0 skipped=0
selected() {  # selected STAGE
  if [[ ,$stages, == *,$1,* ]]; then
    return 0
  fi
  echo "LEFT OUT: stage $1 (not in RUN_ALL_STAGES=$stages)"
  left_out=$((left_out + 1))
  return 1
}
# A stage that cannot run here reports itself skipped and says why; under
# CI=true, where every stage must run, it fails the run instead.
cannot_run() {  # cannot_run WHAT WHY
  if [[ ${CI:-} == true ]]; then
    echo "FAILED: $1 $2"
    exit 1
  fi
  echo "SKIPPED: $1 $2"
  skipped=$((skipped + 1))
}
# The Windows program runs under Wine, which runs x86-64 Windows programs
# on x86-64 hosts only, and the i686 programs run natively: both need an
# amd64 host, as do the packages only they use.
host_arch=$(dpkg --print-architecture 2>/dev/null || uname -m)
case $host_arch in
  amd64 | x86_64) amd64_host=true ;;
  *) amd64_host=false ;;
esac
# The release, for the packages only some releases have.
os_release=$( (. /etc/os-release 2>/dev/null && echo "${ID:-}-${VERSION_ID:-}") || true)

# The expensive tests, for the stages that run them: all of them, or none
# under RUN_ALL_EXPENSIVE=0.
expensive=()
if [[ ${RUN_ALL_EXPENSIVE:-1} == 0 ]]; then
  expensive=(-LE expensive)
  echo "LEFT OUT: the tests labelled expensive (RUN_ALL_EXPENSIVE=0)"
  left_out=$((left_out + 1))
fi

started=$SECONDS mark=$SECONDS
took() {  # took STAGE: the time since the last stage ended
  echo "tests/run_all.sh: stage $1: $((SECONDS - mark)) s"
  mark=$SECONDS
}

# --- Debian packages ----------------------------------------------------------
# Everything the suite needs, in one list; the names are those of Debian 12
# and 13 alike. Missing ones are installed with apt-get, as root directly or
# else through password-less sudo; where neither can be done the script
# stops and prints the command to run.
packages=(
  cmake g++ make libgtest-dev locales                 # the tool and its tests
  clang libclang-rt-dev util-linux                    # sanitizers, fuzzing, prlimit
  acme cc65 64tass xa65 dasm                          # assemblers and sim65 (tests/asm)
  dpkg-dev file lintian mandoc man-db                 # release packages, manual page
  qemu-user                                           # aarch64 and s390x under qemu-user
  googletest libc++-dev libc++abi-dev                 # GoogleTest sources; libc++
)
# The cross compilers, but for the host's own architecture, whose native
# compiler answers to the same name.
[[ $host_arch == arm64 ]] || packages+=(g++-aarch64-linux-gnu)
[[ $host_arch == s390x ]] || packages+=(g++-s390x-linux-gnu)
if [[ $amd64_host == true ]]; then
  packages+=(
    g++-mingw-w64-x86-64-posix wine                   # Windows build under Wine
    g++-i686-linux-gnu libc6-i386                     # i686, and its gconv modules
  )
fi
# Ubuntu 22.04's compiler; of the Debian releases only 12 has it.
[[ $os_release == debian-12 ]] && packages+=(g++-11)

install_packages() {
  command -v dpkg-query >/dev/null || {
    echo "tests/run_all.sh: no dpkg here, so no Debian packages checked; the suite needs" \
      "the equivalents of: ${packages[*]}"
    return 0
  }
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local as_root=()
  if ((EUID != 0)); then
    # Asked with apt-get itself: a sudoers entry may allow only that.
    if command -v sudo >/dev/null && sudo -n apt-get --version >/dev/null 2>&1; then
      as_root=(sudo -n)
    else
      echo "tests/run_all.sh: missing Debian packages: ${missing[*]}"
      echo "Install them as root, then run the script again:"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
      exit 1
    fi
  fi
  echo "tests/run_all.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update </dev/null
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}
install_packages
took packages
# --- end of Debian packages ---------------------------------------------------

# Configures a build folder; the options that choose its compiler or
# toolchain count only when it is made, so they are given only then.
configure() {  # configure DIR [FIRST-TIME OPTIONS...]
  local dir=$1
  shift
  if [[ -f $dir/CMakeCache.txt ]]; then
    cmake -S . -B "$dir" -DFRAMEPOKE_WERROR=ON
  else
    cmake -S . -B "$dir" -DFRAMEPOKE_WERROR=ON "$@"
  fi
}
# Configures and builds the cross build for ARCH in build-ARCH, tests and all.
build_cross() {  # build_cross ARCH
  configure "build-$1" --toolchain "cmake/$1-linux-gnu.cmake"
  cmake --build "build-$1" -j "$jobs"
}

# --- Native build: the whole suite ---------------------------------------------
if selected native; then
  cmake -S . -B build -DFRAMEPOKE_WERROR=ON -DFRAMEPOKE_DEB_ARM64_BUILD="$PWD/build-aarch64"
  cmake --build build -j "$jobs"
  native_excluded=()

  # Windows program: cross-built for the tests that run it under Wine, which
  # look for it in build/mingw; without MinGW-w64 they report themselves
  # skipped, and under CI=true the build below fails instead. Its unit
  # tests are not built for Windows (see CMakeLists.txt).
  if [[ $amd64_host != true ]]; then
    cannot_run "the Windows program's tests under Wine:" \
      "Wine runs x86-64 Windows programs on an amd64 host only (this one is $host_arch)"
    native_excluded=(-LE windows -E package_zip)
  elif command -v x86_64-w64-mingw32-g++-posix >/dev/null || [[ ${CI:-} == true ]]; then
    configure build/mingw --toolchain cmake/mingw-w64-x86_64.cmake
    cmake --build build/mingw -j "$jobs"
  fi

  # arm64 .deb: package_deb_arm64 packs the aarch64 build, the one the
  # cross stage tests, and runs its programs under qemu-aarch64; without the
  # cross compiler it reports itself skipped, and under CI=true the build
  # below fails instead.
  if command -v aarch64-linux-gnu-g++ >/dev/null || [[ ${CI:-} == true ]]; then
    build_cross aarch64
  fi
  ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" "${native_excluded[@]}" \
    "${expensive[@]}"
fi
took native
# --- end of native build --------------------------------------------------------

# --- Other targets ------------------------------------------------------------
# The unit and end-to-end tests (fault tests included) on the targets users
# build on; the assembler, Windows and package tests stay with the native
# build above. GoogleTest is compiled for each from Debian's googletest
# sources. Every one must print the same bytes and statuses as x86-64;
# tests the emulator cannot host skip saying why. The expensive tests run
# natively and on i686 only: file sizes past 2 and 4 GiB fail differently
# only where off_t and the C library's file functions differ, between 32-bit
# and 64-bit builds; elsewhere they would repeat the native run slowly.
# aarch64 and s390x, started by CTest and by the tests through qemu-user
# (the native stage may have built aarch64 already, for its package):
if selected cross; then
  for arch in aarch64 s390x; do
    build_cross "$arch"
    ctest --test-dir "build-$arch" --output-on-failure --no-tests=error -j "$jobs" -LE expensive
  done
fi
took cross
# i686, run natively (the toolchain links the cross package's loader).
if ! selected i686; then
  :
elif [[ $amd64_host != true ]]; then
  cannot_run "the i686 build:" "its programs run natively on an amd64 host only (this one is $host_arch)"
else
  configure build-i686 --toolchain cmake/i686-linux-gnu.cmake
  cmake --build build-i686 -j "$jobs"
  ctest --test-dir build-i686 --output-on-failure --no-tests=error -j "$jobs" "${expensive[@]}"
fi
took i686
# g++ 11, Ubuntu 22.04's compiler, with GoogleTest compiled by it: the unit,
# end-to-end and assembler tests.
if ! selected gcc11; then
  :
elif command -v g++-11 >/dev/null; then
  configure build-gcc11 -DCMAKE_CXX_COMPILER=g++-11 -DFRAMEPOKE_GTEST_FROM_SOURCE=ON
  cmake --build build-gcc11 -j "$jobs"
  ctest --test-dir build-gcc11 --output-on-failure --no-tests=error -j "$jobs" \
    -LE 'windows|packages|expensive'
elif [[ $os_release == debian-12 ]]; then
  cannot_run "the g++ 11 build:" "needs g++-11 (Debian package g++-11)"
else
  # Not a missing package: the release has none, and CI runs this stage on
  # Debian 12.
  echo "LEFT OUT: stage gcc11: ${os_release:-this system} has no g++-11 package (Debian 12 has)"
  left_out=$((left_out + 1))
fi
took gcc11
# clang and libc++ (this build has the assembler tests too).
if selected libcxx; then
  configure build-libcxx -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
  cmake --build build-libcxx -j "$jobs"
  ctest --test-dir build-libcxx --output-on-failure --no-tests=error -j "$jobs" \
    -LE 'windows|packages|expensive'
fi
took libcxx
# --- end of other targets ------------------------------------------------------

# --- Sanitizer run ----------------------------------------------------------
# The whole suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer (-DFRAMEPOKE_SANITIZE=ON) in its own build folder. The Windows
# program and the release packages are not built this way; their tests run
# in the normal build only. Nor is the out-of-memory test: the sanitizers
# reserve more address space than its limit allows; nor the expensive ones.
if selected asan; then
  cmake -S . -B build-asan -DFRAMEPOKE_WERROR=ON -DFRAMEPOKE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" \
    -LE 'windows|packages|expensive' \
    -E 'Hardening.ExhaustedMemoryEndsWithItsMessage'
fi
took asan
# --- end of sanitizer run ---------------------------------------------------

# --- Fuzzing ----------------------------------------------------------------
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/: first the
# inputs kept in fuzz/corpus/<target>/ are replayed as regression tests, then
# the three targets run at the same time for FUZZ_SECONDS (default 30), each
# on one processor. Each reports; a finding in any fails the run once all
# have ended; libFuzzer saves its input into the target's corpus folder, to
# be committed there and replayed from then on.
if ! selected fuzz; then
  :
elif command -v clang++ >/dev/null 2>&1; then
  fuzz_seconds=${FUZZ_SECONDS:-30}
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure --no-tests=error
  fuzz_targets=(options base_name generator cost_reader)
  declare -A fuzz_pid fuzz_work fuzz_log
  for target in "${fuzz_targets[@]}"; do
    fuzz_work[$target]=$(mktemp -d)
    fuzz_log[$target]=$(mktemp)
    timeout $((fuzz_seconds + 120)) "build-fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
      -timeout=10 -artifact_prefix="fuzz/corpus/$target/" "${fuzz_work[$target]}" \
      "fuzz/corpus/$target" >"${fuzz_log[$target]}" 2>&1 &
    fuzz_pid[$target]=$!
  done
  fuzz_failed=()
  for target in "${fuzz_targets[@]}"; do
    if wait "${fuzz_pid[$target]}"; then
      echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "${fuzz_log[$target]}" | tail -n 1)"
    else
      tail -n 60 "${fuzz_log[$target]}"
      echo "fuzz_$target: finding above; its input was saved in fuzz/corpus/$target/"
      fuzz_failed+=("fuzz_$target")
    fi
    rm -rf "${fuzz_work[$target]}" "${fuzz_log[$target]}"
  done
  if ((${#fuzz_failed[@]})); then
    echo "FAILED: ${fuzz_failed[*]}"
    exit 1
  fi
elif [[ "${CI:-}" == true ]]; then
  echo "FAILED: fuzzing needs clang++ (Debian packages clang and libclang-rt-dev)"
  exit 1
else
  echo "SKIPPED: fuzzing needs clang++ (Debian packages clang and libclang-rt-dev)"
  skipped=$((skipped + 1))
fi
took fuzz
# --- end of fuzzing ---------------------------------------------------------
echo "tests/run_all.sh: passed ($((SECONDS - started)) s; stages skipped: $skipped, left out: $left_out)"
