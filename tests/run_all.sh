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
#
# The suite builds in folders of its own, build-native, build-mingw and
# the build-STAGE folders below, and never touches build/, which the
# README's first command configures for the user: whatever build type and
# options that folder has stay as the user set them. The suite chooses the
# build type of each of its folders: Release, what the README's first
# command builds and what the packages are made from, for the native,
# MinGW, cross and i686 builds; RelWithDebInfo, the project's default, for
# g++ 11, clang with libc++ and the fuzz targets; Debug for the sanitizers.
#
# Each stage prints one line when it starts, naming what it runs, and one
# when it ends; what its builds and tests print goes to its own log,
# build-logs/STAGE.log (the package installation's to build-logs/packages.log).
# A stage that fails shows its failed tests' output and the end of its log,
# or, under CI=true, where the console is all there is, its whole log. The
# run ends with a table of the stages: tests run and skipped (from ctest's
# summary), time, and which were left out or could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
log_dir=build-logs
mkdir -p "$log_dir"

# --- Stage logs and the summary -------------------------------------------------
stage=setup stage_log=$log_dir/setup.log
stage_started=$SECONDS stage_tests=0 stage_skips=0 stage_notes="" stage_result=passed
summary_rows=()
# begin STAGE WHAT...: a stage starts, with its own log.
begin() {
  stage=$1 stage_log=$log_dir/$1.log
  stage_started=$SECONDS stage_tests=0 stage_skips=0 stage_notes="" stage_result=passed
  : >"$stage_log"
  echo "==> $1: ${*:2}"
}
# note TEXT: said in the stage's row of the summary.
note() {
  stage_notes+="${stage_notes:+; }$1"
}
# row STAGE RESULT TESTS SKIPPED TIME [NOTES]: one line of the summary.
row() {
  summary_rows+=("$(printf '%-9s %-10s %9s %8s %7s  %s' "$@")")
}
# passed: the stage ended without a failure (stage_result says "not run"
# where it could not run here).
passed() {
  local time=$((SECONDS - stage_started))
  echo "    $stage: $stage_result in $time s"
  row "$stage" "$stage_result" "$stage_tests" "$stage_skips" "$time s" "$stage_notes"
}
summary() {
  echo
  echo "tests/run_all.sh: summary (logs in $log_dir/)"
  printf '%-9s %-10s %9s %8s %7s  %s\n' stage result "tests run" skipped time notes
  printf '%s\n' "${summary_rows[@]}"
}
# fail WHY: the stage failed; shows why, the summary so far, and ends the run.
fail() {
  echo "FAILED: stage $stage: $1"
  if [[ ${CI:-} == true ]]; then
    echo "---- $stage_log, whole:"
    cat "$stage_log"
  else
    # ctest prints a failed test's output right after its result line,
    # where later tests' lines may bury it: shown on its own first.
    local failed
    failed=$(awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = /\*\*\*(Failed|Exception|Timeout|Not Run)/ }
                  /^ *Start +[0-9]+: / { show = 0 }
                  show' "$stage_log" | head -n 300)
    [[ -z $failed ]] || printf -- '---- the failed tests, from %s:\n%s\n' "$stage_log" "$failed"
    echo "---- the end of $stage_log:"
    tail -n 40 "$stage_log"
  fi
  echo "----"
  row "$stage" FAILED "$stage_tests" "$stage_skips" "$((SECONDS - stage_started)) s" "$stage_notes"
  summary
  exit 1
}
# quietly COMMAND...: runs it with its output in the stage's log; its
# failure fails the stage.
quietly() {
  echo "+ $*" >>"$stage_log"
  local status=0
  "$@" >>"$stage_log" 2>&1 </dev/null || status=$?
  ((status == 0)) || fail "$1 ended with status $status"
}
# run_tests DIR [CTEST OPTIONS...]: ctest in build folder DIR, its run and
# skipped tests counted for the summary.
run_tests() {
  local out=$log_dir/$stage.ctest status=0 total skips
  echo "+ ctest --test-dir $*" >>"$stage_log"
  ctest --test-dir "$@" --output-on-failure --no-tests=error -j "$jobs" >"$out" 2>&1 </dev/null ||
    status=$?
  cat "$out" >>"$stage_log"
  total=$(grep -oE 'tests failed out of [0-9]+' "$out" | grep -oE '[0-9]+$' || echo 0)
  skips=$(grep -cE '^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$' "$out" || true)
  rm -f "$out"
  stage_tests=$((stage_tests + total - skips)) stage_skips=$((stage_skips + skips))
  ((status == 0)) || fail "ctest in $1 ended with status $status"
}

# --- Stages and the host ------------------------------------------------------
stages=${RUN_ALL_STAGES:-native,cross,i686,gcc11,libcxx,asan,fuzz}
left_out=0 skipped=0
selected() {  # selected STAGE
  if [[ ,$stages, == *,$1,* ]]; then
    return 0
  fi
  echo "LEFT OUT: stage $1 (not in RUN_ALL_STAGES=$stages)"
  row "$1" "left out" - - - "not in RUN_ALL_STAGES"
  left_out=$((left_out + 1))
  return 1
}
# A stage that cannot run here reports itself skipped and says why; under
# CI=true, where every stage must run, it fails the run instead.
cannot_run() {  # cannot_run WHAT WHY
  if [[ ${CI:-} == true ]]; then
    fail "$1 $2"
  fi
  echo "SKIPPED: $1 $2"
  note "not run: $1 $2"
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
started=$SECONDS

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
# VICE's cycle-exact C64, x64sc, and Xvfb to run it without a display, for
# the C64 tests (tests/vice). vice is in Debian's contrib component, which
# tests/vice/debian_contrib.sh adds to apt's sources where they lack it. They
# are installed apart from the rest: where they cannot be (no contrib to
# be had), the C64 tests report themselves skipped, naming the package, and
# only CI, which must run them, fails.
vice_packages=(vice xvfb xauth)

install_packages() {
  command -v dpkg-query >/dev/null || {
    echo "tests/run_all.sh: no dpkg here, so no Debian packages checked; the suite needs" \
      "the equivalents of: ${packages[*]}"
    return 0
  }
  local missing=() missing_vice=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  for p in "${vice_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_vice+=("$p")
  done
  ((${#missing[@]} + ${#missing_vice[@]})) || return 0
  local as_root=()
  if ((EUID != 0)); then
    # Asked with apt-get itself: a sudoers entry may allow only that.
    if command -v sudo >/dev/null && sudo -n apt-get --version >/dev/null 2>&1; then
      as_root=(sudo -n)
    elif ((${#missing[@]} == 0)) && [[ ${CI:-} != true ]]; then
      echo "tests/run_all.sh: VICE is not installed (${missing_vice[*]}): the C64 tests will" \
        "report themselves skipped. To run them, add Debian's contrib component to apt's" \
        "sources (as root: bash tests/vice/debian_contrib.sh CODENAME) and install them."
      note "not installed: ${missing_vice[*]}"
      return 0
    else
      echo "tests/run_all.sh: missing Debian packages: ${missing[*]} ${missing_vice[*]}"
      echo "Install them as root, then run the script again (vice needs Debian's contrib" \
        "component in apt's sources: bash tests/vice/debian_contrib.sh CODENAME adds it):"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]} ${missing_vice[*]}"
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  # contrib is Debian's: another distribution (Ubuntu has vice in
  # multiverse) keeps its sources as they are.
  if ((${#missing_vice[@]})) && [[ $os_release == debian-* ]]; then
    local codename changed
    codename=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
    if [[ -n $codename ]]; then
      echo "+ bash tests/vice/debian_contrib.sh $codename" >>"$stage_log"
      changed=$("${as_root[@]}" bash tests/vice/debian_contrib.sh "$codename" 2>>"$stage_log") ||
        fail "tests/vice/debian_contrib.sh could not add contrib to apt's sources"
      [[ -z $changed ]] || note "contrib added to ${changed//$'\n'/ }"
    fi
  fi
  echo "tests/run_all.sh: installing ${missing[*]}${missing[*]:+ }${missing_vice[*]}"
  quietly "${as_root[@]}" apt-get update
  if ((${#missing[@]})); then
    note "installed ${#missing[@]} packages"
    quietly "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  ((${#missing_vice[@]})) || return 0
  echo "+ apt-get install -y --no-install-recommends ${missing_vice[*]}" >>"$stage_log"
  if "${as_root[@]}" apt-get install -y --no-install-recommends "${missing_vice[@]}" \
    >>"$stage_log" 2>&1 </dev/null; then
    note "installed ${missing_vice[*]}"
  elif [[ ${CI:-} == true ]]; then
    fail "apt-get could not install ${missing_vice[*]}, which CI's C64 tests need"
  else
    echo "tests/run_all.sh: apt-get could not install ${missing_vice[*]}: the C64 tests will" \
      "report themselves skipped (see $stage_log)"
    note "could not install ${missing_vice[*]}"
  fi
}
begin packages "the Debian packages the suite needs, the missing ones installed with apt-get"
stage_tests=- stage_skips=-
install_packages
passed
# --- end of Debian packages ---------------------------------------------------

# Configures one of the suite's build folders with warnings as errors, the
# build type TYPE and OPTIONS; the options that choose its compiler or
# toolchain, after --, count only when it is made, so they are given only
# then.
configure() {  # configure DIR TYPE [OPTIONS...] [-- FIRST-TIME OPTIONS...]
  local dir=$1 options=(-DFRAMEPOKE_WERROR=ON -DCMAKE_BUILD_TYPE="$2")
  shift 2
  while (($#)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  (($# == 0)) || shift
  [[ -f $dir/CMakeCache.txt ]] || options+=("$@")
  quietly cmake -S . -B "$dir" "${options[@]}"
}
# Configures and builds the cross build for ARCH in build-ARCH, tests and
# all; Release, as the arm64 .deb is packed from build-aarch64.
build_cross() {  # build_cross ARCH
  configure "build-$1" Release -- --toolchain "cmake/$1-linux-gnu.cmake"
  quietly cmake --build "build-$1" -j "$jobs"
}

# --- Native build: the whole suite ---------------------------------------------
if selected native; then
  begin native "g++ in build-native, framepoke.exe in build-mingw for Wine, build-aarch64 for" \
    "the arm64 .deb, all Release; ctest in build-native: the whole suite"
  configure build-native Release -DFRAMEPOKE_DEB_ARM64_BUILD="$PWD/build-aarch64" \
    -DFRAMEPOKE_WINDOWS_EXE="$PWD/build-mingw/framepoke.exe"
  quietly cmake --build build-native -j "$jobs"
  native_excluded=()

  # Windows program: cross-built for the tests that run it under Wine, which
  # look for it in build-mingw; without MinGW-w64 they report themselves
  # skipped, and under CI=true the build below fails instead. Its unit
  # tests are not built for Windows (see CMakeLists.txt).
  if [[ $amd64_host != true ]]; then
    cannot_run "the Windows program's tests under Wine:" \
      "Wine runs x86-64 Windows programs on an amd64 host only (this one is $host_arch)"
    native_excluded=(-LE windows -E package_zip)
  elif command -v x86_64-w64-mingw32-g++-posix >/dev/null || [[ ${CI:-} == true ]]; then
    configure build-mingw Release -- --toolchain cmake/mingw-w64-x86_64.cmake
    quietly cmake --build build-mingw -j "$jobs"
  fi

  # arm64 .deb: package_deb_arm64 packs the aarch64 build, the one the
  # cross stage tests, and runs its programs under qemu-aarch64; without the
  # cross compiler it reports itself skipped, and under CI=true the build
  # below fails instead.
  if command -v aarch64-linux-gnu-g++ >/dev/null || [[ ${CI:-} == true ]]; then
    build_cross aarch64
  fi
  ((${#expensive[@]} == 0)) || note "expensive tests left out"
  run_tests build-native "${native_excluded[@]}" "${expensive[@]}"
  passed
fi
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
  begin cross "build-aarch64 and build-s390x; ctest in each under qemu-user, expensive tests left out"
  for arch in aarch64 s390x; do
    build_cross "$arch"
    run_tests "build-$arch" -LE expensive
  done
  passed
fi
# i686, run natively (the toolchain links the cross package's loader).
if selected i686; then
  begin i686 "build-i686; ctest in it, natively"
  if [[ $amd64_host != true ]]; then
    cannot_run "the i686 build:" "its programs run natively on an amd64 host only (this one is $host_arch)"
    stage_result="not run"
  else
    configure build-i686 Release -- --toolchain cmake/i686-linux-gnu.cmake
    quietly cmake --build build-i686 -j "$jobs"
    ((${#expensive[@]} == 0)) || note "expensive tests left out"
    run_tests build-i686 "${expensive[@]}"
  fi
  passed
fi
# g++ 11, Ubuntu 22.04's compiler, with GoogleTest compiled by it: the unit,
# end-to-end and assembler tests.
if ! selected gcc11; then
  :
elif command -v g++-11 >/dev/null || [[ $os_release == debian-12 ]]; then
  begin gcc11 "build-gcc11 with g++-11; ctest in it but the Windows, package and expensive tests"
  if command -v g++-11 >/dev/null; then
    configure build-gcc11 RelWithDebInfo -- -DCMAKE_CXX_COMPILER=g++-11 \
      -DFRAMEPOKE_GTEST_FROM_SOURCE=ON
    quietly cmake --build build-gcc11 -j "$jobs"
    run_tests build-gcc11 -LE 'windows|packages|expensive'
  else
    cannot_run "the g++ 11 build:" "needs g++-11 (Debian package g++-11)"
    stage_result="not run"
  fi
  passed
else
  # Not a missing package: the release has none, and CI runs this stage on
  # Debian 12.
  echo "LEFT OUT: stage gcc11: ${os_release:-this system} has no g++-11 package (Debian 12 has)"
  row gcc11 "left out" - - - "${os_release:-this system} has no g++-11 package"
  left_out=$((left_out + 1))
fi
# clang and libc++ (this build has the assembler tests too).
if selected libcxx; then
  begin libcxx "build-libcxx with clang and libc++; ctest in it but the Windows, package and" \
    "expensive tests"
  configure build-libcxx RelWithDebInfo -- -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
  quietly cmake --build build-libcxx -j "$jobs"
  run_tests build-libcxx -LE 'windows|packages|expensive'
  passed
fi
# --- end of other targets ------------------------------------------------------

# --- Sanitizer run ----------------------------------------------------------
# The whole suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer (-DFRAMEPOKE_SANITIZE=ON) in its own build folder. The Windows
# program and the release packages are not built this way; their tests run
# in the normal build only; nor are the expensive tests. The out-of-memory
# test skips itself there: the sanitizers reserve more address space than
# its limit allows.
if selected asan; then
  begin asan "build-asan with ASan and UBSan; ctest in it but the Windows, package and" \
    "expensive tests"
  configure build-asan Debug -DFRAMEPOKE_SANITIZE=ON
  quietly cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-asan -LE 'windows|packages|expensive'
  passed
fi
# --- end of sanitizer run ---------------------------------------------------

# --- Fuzzing ----------------------------------------------------------------
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/: first the
# inputs kept in fuzz/corpus/<target>/ are replayed as regression tests, then
# the five targets run at the same time for FUZZ_SECONDS (default 30), each
# on one processor. Each reports; a finding in any fails the run once all
# have ended; libFuzzer saves its input into the target's corpus folder, to
# be committed there and replayed from then on.
if ! selected fuzz; then
  :
elif command -v clang++ >/dev/null 2>&1; then
  fuzz_seconds=${FUZZ_SECONDS:-30}
  begin fuzz "build-fuzz with clang (FRAMEPOKE_FUZZ); ctest replays fuzz/corpus/, then each" \
    "target fuzzes for $fuzz_seconds s"
  # A folder configured from fuzz/ alone, before the fuzz targets were
  # part of the main project, cannot be configured from the top.
  if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' build-fuzz/CMakeCache.txt; then
    rm -rf build-fuzz
  fi
  configure build-fuzz RelWithDebInfo -DFRAMEPOKE_FUZZ=ON -- -DCMAKE_CXX_COMPILER=clang++
  quietly cmake --build build-fuzz -j "$jobs"
  run_tests build-fuzz
  fuzz_targets=(options base_name generator speedcode_reader play)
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
    fuzz_status=0
    wait "${fuzz_pid[$target]}" || fuzz_status=$?
    { echo "+ fuzz_$target (status $fuzz_status)"; cat "${fuzz_log[$target]}"; } >>"$stage_log"
    if ((fuzz_status == 0)); then
      echo "    fuzz_$target: $(grep -E '^Done [0-9]+ runs' "${fuzz_log[$target]}" | tail -n 1)"
    else
      tail -n 60 "${fuzz_log[$target]}"
      echo "fuzz_$target: finding above; its input was saved in fuzz/corpus/$target/"
      fuzz_failed+=("fuzz_$target")
    fi
    rm -rf "${fuzz_work[$target]}" "${fuzz_log[$target]}"
  done
  note "${#fuzz_targets[@]} targets fuzzed for $fuzz_seconds s"
  if ((${#fuzz_failed[@]})); then
    fail "${fuzz_failed[*]}"
  fi
  passed
else
  begin fuzz "the fuzz targets, with clang"
  cannot_run "fuzzing:" "needs clang++ (Debian packages clang and libclang-rt-dev)"
  stage_result="not run"
  passed
fi
# --- end of fuzzing ---------------------------------------------------------
summary
echo "tests/run_all.sh: passed ($((SECONDS - started)) s; stages skipped: $skipped, left out: $left_out)"
