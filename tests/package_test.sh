#!/usr/bin/env bash
# Checks the release packages and the manual page.
#
#   package_test.sh deb BUILD SOURCE NATIVE [ARCH RUNNER...]
#                                           the .deb CPack makes from BUILD,
#                                           for the build machine's
#                                           architecture or, cross-built, for
#                                           ARCH, its programs run through
#                                           RUNNER (e.g. qemu-aarch64 -L DIR)
#                                           and compared with the build
#                                           machine's program NATIVE and the
#                                           framepoke-cost beside it
#   package_test.sh zip BUILD SOURCE PREFIX RUNTIME NATIVE
#                                           the .zip CPack makes from the
#                                           MinGW build BUILD, its programs
#                                           run under Wine in PREFIX (with
#                                           XDG_RUNTIME_DIR RUNTIME) and
#                                           compared with the Linux program
#                                           NATIVE and the framepoke-cost
#                                           beside it
#   package_test.sh man BUILD SOURCE FRAMEPOKE COST PLAY [RUNNER...]
#                                           the manual pages render cleanly
#                                           and show every option and syntax
#                                           the programs FRAMEPOKE, COST and
#                                           PLAY (run through RUNNER when
#                                           cross-built) list in their --help
#   package_test.sh release BUILD SOURCE CXX
#                                           configures and builds the
#                                           programs alone as Release in
#                                           BUILD with the compiler CXX, for
#                                           the .deb tests of a build folder
#                                           of another type
#
# Packages are packed from Release builds only: the build type changes the
# libstdc++ symbols the programs import, and so the .deb's Depends.
# FRAMEPOKE_VERSION is the project's version, which names the packages.
# Exit status 77 means skipped (a tool is missing, outside CI).
set -euo pipefail
mode=$1 build=$2 source=$3
version=${FRAMEPOKE_VERSION:?the project version (CTest sets it)}

skip_or_fail() {
  if [[ ${CI:-} == true ]]; then
    echo "FAILED: $*"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
needs() {  # needs TOOL PACKAGE
  command -v "$1" >/dev/null || skip_or_fail "needs $1 (Debian package $2)"
}
fail() {
  echo "FAILED: $*"
  exit 1
}
# expect WHAT EXPECTED ACTUAL
expect() {
  if [[ "$2" != "$3" ]]; then
    echo "FAILED: $1"
    diff -u <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 1,2d || true
    exit 1
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Makes package GENERATOR from the build tree, quietly unless it fails.
make_package() {
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  [[ ${type^^} == RELEASE ]] ||
    skip_or_fail "packs a Release build, and $build is ${type:-of no build type}:" \
      "tests/run_all.sh builds it as Release"
  if ! cpack --config "$build/CPackConfig.cmake" -G "$1" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    fail "cpack -G $1"
  fi
}

# The README's worked example: two frames, the routine they give with
# -r x -l screen.
write_frames() {
  mkdir -p "$1"
  printf '\0\0\0\0\0' >"$1/a.bin"
  printf '\1\2\2\0\5' >"$1/b.bin"
}
worked_example_routine='a_bin_to_b_bin:
    ldx #$01
    stx screen+$0000
    inx
    stx screen+$0001
    stx screen+$0002
    ldx #$05
    stx screen+$0004
    rts
'
# What framepoke-cost reports for it, and with a budget it does not meet.
worked_example_cost='routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %
a_bin_to_b_bin       4      2     1     18      28   0.14    0.16
total                4      2     1     18      28   0.14    0.16'
worked_example_over='framepoke-cost: out.asm: a_bin_to_b_bin takes 28 cycles, more than the budget of 27'

case $mode in
deb)
  native=$4 arch=${5:-} runner=("${@:6}")
  native_cost=$(dirname "$native")/framepoke-cost
  native_play=$(dirname "$native")/framepoke-play
  needs cpack cmake
  needs dpkg-deb dpkg
  needs dpkg-shlibdeps dpkg-dev
  needs file file
  needs lintian lintian
  needs objdump binutils
  if [[ -z $arch ]]; then
    arch=$(dpkg --print-architecture)
  else
    [[ -f $build/CPackConfig.cmake && -f $build/framepoke && -f $build/framepoke-cost ]] ||
      skip_or_fail "needs framepoke cross-built for $arch in $build by tests/run_all.sh" \
        "(Debian package g++-aarch64-linux-gnu)"
    needs "${runner[0]}" qemu-user
  fi
  make_package DEB
  deb=$tmp/pkg/framepoke_${version}_${arch}.deb
  [[ -f $deb ]] || fail "no $(basename "$deb") among: $(ls "$tmp/pkg")"

  declare -A want=([Package]=framepoke [Version]=$version [Architecture]=$arch [Section]=devel
                   [Priority]=optional)
  for field in Package Version Architecture Section Priority; do
    expect "control field $field" "${want[$field]}" "$(dpkg-deb -f "$deb" "$field")"
  done
  [[ $(dpkg-deb -f "$deb" Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer is not 'Name <address>': $(dpkg-deb -f "$deb" Maintainer)"
  expect "description synopsis" "6502 speedcode generator for successive memory images" \
    "$(dpkg-deb -f "$deb" Description | head -n 1)"

  # Depends: what dpkg-shlibdeps gives for the build machine's program. The
  # same sources built by the same compiler import the same symbol versions
  # on every 64-bit Debian architecture, so a cross-built package names the
  # same packages and versions. And the way a cross build works its line out
  # must give dpkg-shlibdeps's line for the build machine's program.
  mkdir -p "$tmp/shlibdeps/debian"
  touch "$tmp/shlibdeps/debian/control"
  reference=$(cd "$tmp/shlibdeps" && dpkg-shlibdeps -O "$native" "$native_cost" "$native_play" \
    2>"$tmp/shlibdeps.log") ||
    fail "dpkg-shlibdeps $native $native_cost $native_play: $(cat "$tmp/shlibdeps.log")"
  reference=${reference#shlibs:Depends=}
  [[ $reference == libc6\ *libstdc++6* ]] || fail "dpkg-shlibdeps gave: $reference"
  expect "Depends" "$reference" "$(dpkg-deb -f "$deb" Depends)"
  expect "cmake/cross-deb-depends.cmake on the build machine's programs" "$reference" \
    "$(cmake -DBINARY="$native;$native_cost;$native_play" -DOBJDUMP=objdump -P "$source/cmake/cross-deb-depends.cmake")"
  # The maintainers' guide quotes the line for each Debian release the suite
  # runs on.
  release=$( (. /etc/os-release && echo "${ID:-}-${VERSION_ID:-}") 2>/dev/null || true)
  if [[ $release == debian-* ]]; then
    quoted=$(sed -n "s/^| Debian ${release#debian-} | \`\(.*\)\` |\$/\1/p" "$source/doc/maintainers.md")
    [[ -n $quoted ]] || fail "doc/maintainers.md quotes no Depends line for Debian ${release#debian-}"
    expect "the Depends line doc/maintainers.md quotes for Debian ${release#debian-}" "$quoted" \
      "$(dpkg-deb -f "$deb" Depends)"
  fi

  # Directories and files, each with its owner and mode.
  expect "file list of the .deb" "$(cat <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/framepoke
-rwxr-xr-x root/root ./usr/bin/framepoke-cost
-rwxr-xr-x root/root ./usr/bin/framepoke-play
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/framepoke/
-rw-r--r-- root/root ./usr/share/doc/framepoke/README.md
-rw-r--r-- root/root ./usr/share/doc/framepoke/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/framepoke/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/framepoke-cost.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/framepoke-play.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/framepoke.1.gz
EOF
)" "$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)"

  if ! lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1; then
    cat "$tmp/lintian.log"
    fail "lintian found errors or warnings"
  fi

  dpkg -x "$deb" "$tmp/root"
  packaged=$tmp/root/usr/bin/framepoke
  cmp -s "$source/LICENSE" "$tmp/root/usr/share/doc/framepoke/copyright" ||
    fail "copyright is not the LICENSE"
  packaged_cost=$tmp/root/usr/bin/framepoke-cost
  packaged_play=$tmp/root/usr/bin/framepoke-play
  for program in "$packaged" "$packaged_cost" "$packaged_play"; do
    [[ $(file -b "$program") == *", stripped"* ]] || fail "not stripped: $(file -b "$program")"
  done

  # The packaged program prints the help and writes the worked example as
  # the build machine's program does, console output included.
  status=0
  help=$(cd "$tmp" && "${runner[@]}" "$packaged") || status=$?
  expect "exit status of the packaged framepoke without arguments" 0 "$status"
  expect "help of the packaged framepoke" "$("$native")" "$help"
  write_frames "$tmp/run"
  write_frames "$tmp/native"
  status=0
  (cd "$tmp/run" && "${runner[@]}" "$packaged" -r x -l screen a.bin b.bin >"$tmp/stdout") || status=$?
  expect "exit status of the packaged framepoke" 0 "$status"
  printf '%s' "$worked_example_routine" >"$tmp/expected.asm"
  cmp "$tmp/expected.asm" "$tmp/run/out.asm" ||
    fail "routine written by the packaged framepoke: $(cat -A "$tmp/run/out.asm")"
  (cd "$tmp/native" && "$native" -r x -l screen a.bin b.bin >"$tmp/native.stdout") ||
    fail "$native on the worked example"
  cmp "$tmp/native.stdout" "$tmp/stdout" || fail "console output differs from $native's"

  # The packaged framepoke-cost reports that routine as the build machine's
  # does, and fails a budget it does not meet.
  status=0
  report=$(cd "$tmp/run" && "${runner[@]}" "$packaged_cost" out.asm) || status=$?
  expect "exit status of the packaged framepoke-cost" 0 "$status"
  expect "report of the packaged framepoke-cost" "$worked_example_cost" "$report"
  expect "report of $native_cost" "$report" "$(cd "$tmp/run" && "$native_cost" out.asm)"
  status=0
  over=$(cd "$tmp/run" && "${runner[@]}" "$packaged_cost" --budget 27 out.asm 2>&1 >/dev/null) ||
    status=$?
  expect "exit status of the packaged framepoke-cost over its budget" 1 "$status"
  expect "budget message of the packaged framepoke-cost" "$worked_example_over" "$over"

  # The packaged framepoke-play writes the player for that routine as the
  # build machine's does.
  status=0
  played=$(cd "$tmp/run" && "${runner[@]}" "$packaged_play" --define=screen=1024 out.asm) ||
    status=$?
  expect "exit status of the packaged framepoke-play" 0 "$status"
  expect "source of the packaged framepoke-play" \
    "$(cd "$tmp/run" && "$native_play" --define=screen=1024 out.asm)" \
    "$played"

  # A plain install puts the same files under its prefix, but for the
  # licence, which keeps its upstream name there: copyright is Debian's.
  cmake --install "$build" --prefix "$tmp/usr-local" >/dev/null
  expect "files of cmake --install" "$(cat <<'EOF'
bin/framepoke
bin/framepoke-cost
bin/framepoke-play
share/doc/framepoke/LICENSE
share/doc/framepoke/README.md
share/doc/framepoke/changelog.gz
share/man/man1/framepoke-cost.1.gz
share/man/man1/framepoke-play.1.gz
share/man/man1/framepoke.1.gz
EOF
)" "$(cd "$tmp/usr-local" && find . -type f | sed 's|^\./||' | sort)"
  cmp -s "$source/LICENSE" "$tmp/usr-local/share/doc/framepoke/LICENSE" ||
    fail "the installed LICENSE is not the LICENSE"
  ;;

zip)
  prefix=$4 runtime=$5 native=$6
  needs cpack cmake
  native_cost=$(dirname "$native")/framepoke-cost
  [[ -f $build/CPackConfig.cmake && -f $build/framepoke.exe && -f $build/framepoke-cost.exe &&
     -f $build/framepoke-play.exe ]] ||
    skip_or_fail "needs framepoke.exe cross-built in $build by tests/run_all.sh" \
      "(Debian package g++-mingw-w64-x86-64-posix)"
  make_package ZIP
  zip=$tmp/pkg/framepoke-${version}-win64.zip
  [[ -f $zip ]] || fail "no $(basename "$zip") among: $(ls "$tmp/pkg")"
  frames="colour0.bin colour1.bin colour2.bin colour3.bin screen0.bin screen1.bin screen2.bin screen3.bin"
  expect "file list of the .zip" "$(printf "framepoke-$version-win64/%s\n" CHANGELOG.txt LICENSE.txt \
    README.txt examples/ examples/build.bat $(printf 'examples/%s ' $frames | sed 's/ $//') \
    examples/player.asm framepoke-cost.exe framepoke-cost.txt framepoke-play.exe \
    framepoke-play.txt framepoke.exe framepoke.txt | sort)" \
    "$(cmake -E tar tf "$zip" | sort)"

  mkdir "$tmp/unzipped"
  (cd "$tmp/unzipped" && cmake -E tar xf "$zip")
  dir=$tmp/unzipped/framepoke-${version}-win64
  # The text files end their lines in CR LF, for Notepad and cmd.exe, and
  # say what the sources say.
  crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
  for pair in doc/zip-readme.txt=README.txt LICENSE=LICENSE.txt CHANGELOG=CHANGELOG.txt \
    examples/player.asm=examples/player.asm examples/build.bat=examples/build.bat; do
    cmp -s <(crlf "$source/${pair%%=*}") "$dir/${pair#*=}" ||
      fail "${pair#*=} is not ${pair%%=*} with CR LF line ends"
  done
  for frame in $frames; do
    cmp -s "$source/examples/$frame" "$dir/examples/$frame" || fail "examples/$frame differs"
  done
  # The manual pages as plain text: ASCII, no overstruck bold, CR LF, and
  # what the pages hold.
  for page in framepoke framepoke-cost; do
    text=$dir/$page.txt
    ! LC_ALL=C grep -qv $'\r$' "$text" || fail "$page.txt has a line that does not end in CR LF"
    ! LC_ALL=C grep -qP '[^\x0a\x0d\x20-\x7e]' "$text" || fail "$page.txt holds more than printable ASCII"
    for word in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
      grep -q "^$word"$'\r$' "$text" || fail "$page.txt has no section $word"
    done
  done
  # The zip's documents point to nothing it lacks: every name they give of
  # a file of the source tree is a file of the zip, and none sends the
  # reader to make or man, which the zip does not hold. (The CHANGELOG is
  # the project's history, of every platform, and is left out.)
  tree_names=$(cd "$source" && find . -path ./.git -prune -o -path './build*' -prune -o -type f -print |
    sed 's|.*/||' | sort -u)
  zip_names=$(cd "$dir" && find . -type f | sed 's|.*/||' | sort -u)
  for text in README.txt framepoke.txt framepoke-cost.txt framepoke-play.txt examples/build.bat; do
    missing=$(LC_ALL=C grep -ohE '[A-Za-z0-9_-]+(\.[A-Za-z0-9_]+)+|Makefile' "$dir/$text" | sort -u |
      comm -12 - <(echo "$tree_names") | comm -23 - <(echo "$zip_names") | tr '\n' ' ')
    [[ -z $missing ]] || fail "$text names files that the zip does not hold: $missing"
    ! grep -qwE 'make|man' "$dir/$text" || fail "$text speaks of make or man: $(grep -wE 'make|man' "$dir/$text")"
  done
  grep -q 'PATH=' "$dir/README.txt" || fail "README.txt does not say how to put the folder on PATH"
  grep -q 'TMP' "$dir/framepoke.txt" && ! grep -qE 'TMPDIR|/tmp' "$dir/framepoke.txt" ||
    fail "framepoke.txt does not name the Windows temporary folder"
  grep -q 'Error: no destination file given.' "$dir/framepoke.txt" ||
    fail "framepoke.txt does not show framepoke's messages"
  grep -q -- '--step-budget=CYCLES' "$dir/framepoke-cost.txt" ||
    fail "framepoke-cost.txt does not show framepoke-cost's options"

  # Linked statically: nothing but DLLs that every Windows has.
  needs x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
  for exe in framepoke.exe framepoke-cost.exe; do
    expect "DLLs $exe imports" $'KERNEL32.dll\nmsvcrt.dll' \
      "$(x86_64-w64-mingw32-objdump -p "$dir/$exe" | awk '/DLL Name:/ {print $3}' | sort)"
  done

  needs wine wine
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" XDG_RUNTIME_DIR=$runtime
  unset DISPLAY WAYLAND_DISPLAY
  [[ -f $prefix/system.reg ]] || fail "no Wine prefix in $prefix (the fixture windows_wine_prefix makes it)"
  status=0
  (cd "$tmp" && wine "$dir/framepoke.exe" >"$tmp/help.out") || status=$?
  expect "exit status of the packaged framepoke.exe without arguments" 0 "$status"
  "$native" | sed 's/$/\r/' >"$tmp/help.expected"
  cmp "$tmp/help.expected" "$tmp/help.out" || fail "help of framepoke.exe is not the Linux one with CR LF"

  # framepoke-cost.exe reads the worked example's routine, with LF line ends
  # as the Linux framepoke writes them and with CR LF as framepoke.exe does,
  # and prints the Linux program's report with CR LF.
  mkdir "$tmp/cost"
  printf '%s' "$worked_example_routine" >"$tmp/cost/lf.asm"
  sed 's/$/\r/' "$tmp/cost/lf.asm" >"$tmp/cost/crlf.asm"
  (cd "$tmp/cost" && "$native_cost" lf.asm) | sed 's/$/\r/' >"$tmp/cost.expected"
  for file in lf.asm crlf.asm; do
    status=0
    (cd "$tmp/cost" && wine "$dir/framepoke-cost.exe" "$file" >"$tmp/cost.out") || status=$?
    expect "exit status of the packaged framepoke-cost.exe on $file" 0 "$status"
    cmp "$tmp/cost.expected" "$tmp/cost.out" ||
      fail "report of framepoke-cost.exe on $file: $(cat -A "$tmp/cost.out")"
  done
  # Standard input is read as bytes, as a named file is: a 0x1a byte (in a
  # comment here) does not end it, and the routine after it is counted.
  { cat "$tmp/cost/crlf.asm"; printf '; \032\r\nb_to_c:\r\n    rts\r\n'; } >"$tmp/cost/sub.asm"
  (cd "$tmp/cost" && "$native_cost" - <sub.asm) | sed 's/$/\r/' >"$tmp/cost.expected"
  status=0
  (cd "$tmp/cost" && wine "$dir/framepoke-cost.exe" - <sub.asm >"$tmp/cost.out") || status=$?
  expect "exit status of framepoke-cost.exe on standard input holding 0x1a" 0 "$status"
  cmp "$tmp/cost.expected" "$tmp/cost.out" ||
    fail "report of framepoke-cost.exe on standard input holding 0x1a: $(cat -A "$tmp/cost.out")"
  status=0
  (cd "$tmp/cost" && wine "$dir/framepoke-cost.exe" --budget 27 lf.asm >/dev/null 2>"$tmp/cost.err") ||
    status=$?
  expect "exit status of framepoke-cost.exe over its budget" 1 "$status"
  expect "budget message of framepoke-cost.exe" \
    "${worked_example_over/out.asm/lf.asm}"$'\r' "$(cat "$tmp/cost.err")"

  # examples\build.bat in Wine's cmd.exe makes what examples/Makefile makes
  # with the Linux programs. ACME has no Windows build here: a batch file
  # stands in for it and notes how it was called; the Linux acme, where
  # there is one, then assembles what build.bat left.
  needs make make
  cp -r "$source/examples" "$tmp/linux-example"
  make -s -C "$tmp/linux-example" FRAMEPOKE="$native" FRAMEPOKE_COST="$native_cost" \
    FRAMEPOKE_PLAY="$(dirname "$native")/framepoke-play" ACME=true budget play.asm \
    >"$tmp/make.out" 2>&1 || fail "make budget in examples/: $(cat "$tmp/make.out")"
  printf '@echo %%*> "%%~dp0acme-called.txt"\r\n' >"$tmp/acme.bat"
  wine_path() { echo "Z:$1" | tr / '\\'; }
  run_build_bat() {  # run_build_bat [STEP_BUDGET] [ARG]
    status=0
    (cd "$dir/examples" && env ${1:+STEP_BUDGET=$1} ACME="$(wine_path "$tmp/acme.bat")" \
      wine cmd /c build.bat ${2:-} >"$tmp/bat.out" 2>"$tmp/bat.err") || status=$?
  }
  run_build_bat
  expect "exit status of examples\\build.bat: $(cat "$tmp/bat.out" "$tmp/bat.err")" 0 "$status"
  expect "standard error of examples\\build.bat" "" "$(cat "$tmp/bat.err")"
  cmp -s <(sed 's/$/\r/' "$tmp/make.out") "$tmp/bat.out" ||
    fail "build.bat's console is not make's with CR LF: $(cat -A "$tmp/bat.out")"
  for asm in screen.asm colour.asm play.asm play.map; do
    cmp -s <(sed 's/$/\r/' "$tmp/linux-example/$asm") "$dir/examples/$asm" ||
      fail "build.bat's $asm is not make's with CR LF"
  done
  [[ ! -e $dir/examples/screen.asm.log && ! -e $dir/examples/colour.asm.log ]] ||
    fail "build.bat left a log of a run that succeeded"
  expect "how build.bat called ACME" "-f cbm -o player.prg player.asm"$'\r' \
    "$(cat "$tmp/acme-called.txt")"
  if command -v acme >/dev/null; then
    (cd "$dir/examples" && acme -f cbm -o player.prg player.asm) ||
      fail "acme on the zip's player.asm and build.bat's speedcode"
    make -s -C "$tmp/linux-example" FRAMEPOKE="$native" FRAMEPOKE_COST="$native_cost" \
      FRAMEPOKE_PLAY="$(dirname "$native")/framepoke-play" >/dev/null 2>&1 || fail "make in examples/"
    cmp -s "$tmp/linux-example/player.prg" "$dir/examples/player.prg" ||
      fail "player.prg from the zip's example differs from make's"
  fi
  # The batch file of the zip's README.txt, indented under "A batch file of
  # your own", saved in the zip's examples\ and run there with the zip's
  # folder and ACME (the stand-in) on PATH, makes what build.bat makes.
  awk '/^A batch file of your own$/ {section = 1} section && /^    @echo off$/ {block = 1}
       block && !/^    / {exit} block {sub(/^    /, ""); print}' "$source/doc/zip-readme.txt" |
    sed 's/$/\r/' >"$dir/examples/readme.bat"
  [[ $(head -n 1 "$dir/examples/readme.bat") == '@echo off'$'\r' ]] ||
    fail "no batch file in the zip README.txt's batch file section: $(cat "$dir/examples/readme.bat")"
  rm "$tmp/acme-called.txt" "$dir"/examples/{screen,colour,play}.asm "$dir/examples/play.map"
  status=0
  (cd "$dir/examples" && WINEPATH="$(wine_path "$dir");$(wine_path "$tmp")" \
    wine cmd /c readme.bat >"$tmp/bat.out" 2>"$tmp/bat.err") || status=$?
  expect "exit status of README.txt's batch file: $(cat "$tmp/bat.out" "$tmp/bat.err")" 0 "$status"
  for asm in screen.asm colour.asm play.asm play.map; do
    cmp -s <(sed 's/$/\r/' "$tmp/linux-example/$asm") "$dir/examples/$asm" ||
      fail "README.txt's batch file made no $asm, or another one than make's"
  done
  expect "how README.txt's batch file called ACME" "-f cbm -o player.prg player.asm"$'\r' \
    "$(cat "$tmp/acme-called.txt")"
  rm "$dir"/examples/{readme.bat,screen.log,colour.log}
  # A step over the budget stops it before ACME, with status 1.
  rm "$tmp/acme-called.txt"
  run_build_bat 405
  expect "exit status of examples\\build.bat over its budget" 1 "$status"
  expect "budget message of examples\\build.bat" \
    "framepoke-cost: step 2 takes 406 cycles, more than the step budget of 405: screen.asm: screen1_bin_to_screen2_bin (178), colour.asm: colour1_bin_to_colour2_bin (228)"$'\r' \
    "$(cat "$tmp/bat.err")"
  [[ ! -e $tmp/acme-called.txt ]] || fail "build.bat called ACME after a step over its budget"
  # A failed framepoke run shows its log and leaves no speedcode.
  mv "$dir/examples/screen3.bin" "$tmp/screen3.bin"
  run_build_bat
  mv "$tmp/screen3.bin" "$dir/examples/screen3.bin"
  expect "exit status of examples\\build.bat without screen3.bin" 1 "$status"
  [[ $(tail -n 1 "$tmp/bat.out") == 'Error: couldn'"'"'t read file "screen3.bin".'$'\r' ]] ||
    fail "build.bat did not show framepoke's error: $(cat -A "$tmp/bat.out")"
  [[ ! -e $dir/examples/screen.asm ]] || fail "build.bat left the speedcode of a failed run"
  run_build_bat "" clean
  expect "exit status of examples\\build.bat clean" 0 "$status"
  expect "examples after build.bat clean" "$(printf '%s\n' build.bat $frames player.asm | sort)" \
    "$(cd "$dir/examples" && ls | sort)"
  # framepoke-play.exe writes the build machine's program's source, in CR LF.
  (cd "$tmp/cost" && "$(dirname "$native")/framepoke-play" --define=screen=1024 lf.asm) |
    sed 's/$/\r/' >"$tmp/play.expected"
  status=0
  (cd "$tmp/cost" && wine "$dir/framepoke-play.exe" --define=screen=1024 lf.asm >"$tmp/play.out") ||
    status=$?
  expect "exit status of framepoke-play.exe" 0 "$status"
  cmp "$tmp/play.expected" "$tmp/play.out" ||
    fail "source of framepoke-play.exe: $(cat -A "$tmp/play.out" | head -5)"
  ;;

man)
  needs mandoc mandoc
  needs groff groff-base
  needs man man-db
  for page in "$source/doc/framepoke.1" "$source/doc/framepoke-cost.1" \
    "$source/doc/framepoke-play.1"; do
    expect "mandoc -T lint $page" "" "$(mandoc -T lint -W style "$page" 2>&1)"
    expect "groff -ww $page" "" "$(groff -t -ww -man -z "$page" 2>&1)"
    expect "man --warnings $page" "" \
      "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  done
  framepoke=$4 cost=$5 play=$6
  runner=("${@:7}")
  # The options and syntaxes come from the programs' own --help, so that
  # one added to a program and left out of its page fails here; only the
  # messages, which no program lists, are kept by hand below.
  help_of() {  # help_of PROGRAM: its --help, or a failure naming it
    local out
    out=$("${runner[@]}" "$1" --help) || fail "$1 --help"
    printf '%s\n' "$out"
  }
  # shows_tag PAGE_TEXT PAGE TAG: the page has an item whose tag starts
  # with TAG (in any case: the pages write arguments in lower case where
  # the --help writes them in upper case).
  shows_tag() {
    local line tag=${3,,}
    while IFS= read -r line; do
      [[ $line == '       -'* ]] || continue
      line=${line#       }
      line=${line,,}
      [[ $line == "$tag" || $line == "$tag "* ]] && return 0
    done <<<"$1"
    fail "$2 has no item for the option $3"
  }
  # framepoke's options are rows of its help, "   -i spaces  : ...", whose
  # argument words the page may name otherwise (-l label, -r a|x|y).
  page=$source/doc/framepoke.1
  text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
  options=$(help_of "$framepoke" | sed -n 's/^   \(-[a-zA-Z]\) [^:]*: .*/\1/p')
  [[ -n $options ]] || fail "no option found in the help of $framepoke"
  for option in $options; do
    shows_tag "$text" framepoke.1 "$option"
  done
  # framepoke-cost's and framepoke-play's options are the tags of their
  # help's rows: "  -o, --output=FILE", "      --map[=FILE]", the page's
  # item being "-o file, --output=file" and "--map[=file]".
  help_tags() {  # help_tags PROGRAM: one page tag per option of its help
    help_of "$1" | sed -n -E \
      -e 's/^  (-[a-zA-Z]), (--[a-z0-9-]+)((\[?=)([^] ]+)(\]?))?( .*)?$/\1 \5, \2\3/p' \
      -e 's/^      (--[a-z0-9-]+(\[?=[^] ]+\]?)?)( .*)?$/\1/p' |
      sed 's/ , /, /'
  }
  for pair in "$cost framepoke-cost.1" "$play framepoke-play.1"; do
    program=${pair% *} name=${pair##* }
    text=$(LC_ALL=C MANWIDTH=200 man -l "$source/doc/$name" 2>/dev/null)
    tags=$(help_tags "$program")
    [[ $(wc -l <<<"$tags") -ge 5 ]] || fail "too few options found in the help of $program: $tags"
    while IFS= read -r tag; do
      shows_tag "$text" "$name" "$tag"
    done <<<"$tags"
  done
  # framepoke-play's syntaxes are its --syntax row's names, "acme (the
  # default), ca65, 64tass, xa or dasm", each of which its item names.
  syntaxes=$(help_of "$play" |
    sed -n -E '/^      --syntax=/,/^ {0,6}-/p' | sed '$d' |
    sed -E 's/^ *--syntax=[A-Z]+//; s/\(the default\)//g; s/,| or /\n/g' |
    sed -E 's/^ +//; s/ +$//' | grep -v '^$')
  [[ $(wc -l <<<"$syntaxes") -ge 2 ]] || fail "no syntaxes found in the --syntax row of $play"
  text=$(LC_ALL=C MANWIDTH=200 man -l "$source/doc/framepoke-play.1" 2>/dev/null)
  item=$(sed -n '/^       --syntax=/,/^$/p' <<<"$text")
  for syntax in $syntaxes; do
    [[ " ${item//[,.]/ } " == *" $syntax "* ]] ||
      fail "framepoke-play.1's --syntax item does not name the syntax $syntax"
  done

  # Every message, by hand: no program keeps a table of them. framepoke's
  # help does not list -h and its synonyms, so its item is here too.
  page=$source/doc/framepoke.1
  text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
  for word in ' -h, -help, -?, --help' \
    'EXIT STATUS' 'EXAMPLES' 'Error: no files specified.' 'Error: no destination file given.' \
    "Error: couldn't create file" "Error: couldn't read file" "Error: couldn't write file" \
    'is shorter than source file' 'is also an input file.' 'Error: out of memory.' \
    'Error: -i needs an integer value for string intendation' \
    'Error: -l label parameter too long' 'Error: -o outfile parameter too long' \
    'Error: valid values for -r are: a, x, y' 'Error: -s needs an integer value for file offset' \
    'unknown option --' 'option requires an argument --' 'is also the standard output.' \
    'is also the standard error.' 'is in use by another run.' \
    'back: it may hold a partial routine.' "Error: couldn't write standard output." \
    'is named more than once, but it can be read only once.' \
    "Error: couldn't read the temporary copy of file" 'is outside the ANSI code page'; do
    [[ $text == *"$word"* ]] || fail "the manual page does not show: $word"
  done

  # framepoke-cost(1): every message.
  page=$source/doc/framepoke-cost.1
  text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
  for word in 'EXIT STATUS' 'EXAMPLES' 'No such file or directory' 'not a line framepoke writes' \
    'instruction outside a routine' 'store before any load' 'step before any load' \
    'in a routine of register' 'has no rts: the next routine begins at line' \
    'has no rts: the file ends at line' 'more than the budget of' 'line longer than the 65536 bytes framepoke-cost reads' \
    "unrecognized option '--option'" "invalid option -- 'c'" 'requires an argument' \
    "doesn't allow an argument" 'invalid --address value' 'invalid --budget value' \
    'missing file operand' 'assembles such four-digit offsets as absolute stores' '19656' '17095' \
    'more than the step budget of' \
    'more than the bytes budget of' 'cannot add up the frame steps' 'holds no routine' \
    'is not one every assembler takes' 'read it as a mnemonic' 'reads it as a register name' \
    'its label is defined twice' 'out of memory' \
    'more names that not every assembler takes' 'more names that are defined more than once' \
    "'-' (standard input) given twice" 'invalid --step-budget value' \
    'invalid --bytes-budget value' "couldn't write standard output" \
    'is outside the ANSI code page' \
    'RASTER TIME' 'more than the line budget of' 'invalid --raster-line value' \
    'invalid --screen value' 'invalid --line-budget value' \
    "option '--line-budget' needs --raster-line"; do
    [[ $text == *"$word"* ]] || fail "framepoke-cost(1) does not show: $word"
  done

  # framepoke-play(1): every message of its own.
  page=$source/doc/framepoke-play.1
  text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
  for word in 'EXIT STATUS' 'EXAMPLES' \
    'has a label not every assembler takes' 'is not defined: give --define=' 'store past $ffff' \
    'would be defined twice in the output' 'cannot add up the frame steps' 'bytes over; the first' \
    'takes: assembler reads it as what' 'as 64tass ignores case' \
    'is too small for the player and one store' 'the smallest budget that works' \
    'same as' 'more than 64 MiB of text to hold' 'was not kept, as the routines read' \
    'out of memory' \
    "couldn't write standard output" 'invalid --org value' 'invalid --define value' \
    'invalid --limit value' 'invalid --frame-budget value' 'invalid --syntax value' \
    'invalid --prefix value' 'invalid --segment value' 'invalid --output value' \
    "option '--segment' is for --syntax=ca65 only" 'is not above --org' \
    "'-' (standard input) given twice" 'missing file operand' 'at best' 'at worst' \
    'is outside the ANSI code page' \
    'RASTER TIME' 'invalid --raster-line value' 'invalid --screen value' \
    'invalid --line-budget value' "option '--line-budget' needs --raster-line" \
    'invalid --labels value' 'is named for both the source and the labels' \
    'invalid --region value' 'invalid --reserve value' 'invalid --machine value' \
    'invalid --ld65-config value' "option '--ld65-config' is for --syntax=ca65 only" \
    'cannot be given with --org or --limit' 'must start below $d000 on the C64' \
    'does not fit its regions' 'would lie over' 'kept by --reserve=' \
    'lies under the I/O area' 'named for both the source and the ld65 configuration' \
    'THE PROGRAM' 'invalid --raster-line value' \
    'invalid --steps-every value' 'invalid --each-frame value' 'invalid --first value' \
    "option '--first' is for --program only" 'the file is empty' 'larger than the memory at' \
    "larger than its routines' stores allow" 'meet the memory of --first=' \
    "meet the program's own bytes at" '--program: no room for the BASIC line' \
    'leaving no room below --limit' 'is copied' "sets the 6502's NMI and IRQ vectors"; do
    [[ $text == *"$word"* ]] || fail "framepoke-play(1) does not show: $word"
  done
  ;;

release)
  cxx=$4
  # Its own log, shown only when it fails: a build's progress would bury
  # the package tests' output.
  if ! { cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRAMEPOKE_TESTS=OFF \
           -DCMAKE_CXX_COMPILER="$cxx" &&
         cmake --build "$build"; } >"$tmp/build.log" 2>&1; then
    cat "$tmp/build.log"
    fail "the Release build in $build"
  fi
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
echo "passed: $mode"
