#!/usr/bin/env bash
# The shared ground of the Windows tests, as a CTest fixture.
#
#   wine_prefix.sh setup PREFIX RUNTIME LOCALES
#                                  makes the Wine prefix the tests run in,
#                                  their XDG_RUNTIME_DIR RUNTIME, and the
#                                  ja_JP locale in LOCALES
#   wine_prefix.sh stop PREFIX RUNTIME
#                                  waits until that prefix's Wine processes
#                                  have ended
#
# Wine's first start in a new prefix takes several seconds, so the prefix is
# made once, here, and kept in the build tree for later runs.
set -euo pipefail
mode=$1 prefix=$2 runtime=$3

if ! command -v wine >/dev/null && ! command -v wine64 >/dev/null; then
  if [[ ${CI:-} == true ]]; then
    echo "FAILED: needs wine (Debian package wine)"
    exit 1
  fi
  echo "SKIPPED: needs wine (Debian package wine)"
  exit 77
fi
wine=$(command -v wine || command -v wine64)
# No display: Wine's graphics drivers stay quiet when they find none, and
# its Wayland driver when XDG_RUNTIME_DIR names a folder (a chroot or a
# service has none).
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_DISPLAY

if [[ $mode == stop ]]; then
  [[ -d $prefix ]] && wineserver -w
  exit 0
fi

locales=$4
mkdir -p "$runtime"
chmod 700 "$runtime"
if [[ ! -f $prefix/system.reg ]]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  log=$prefix.log
  if ! "$wine" wineboot --init >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  # The registry reaches the disk when the server ends.
  wineserver -w
  [[ -f $prefix/system.reg ]] || { echo "wineboot made no prefix in $prefix"; cat "$log"; exit 1; }
fi

# Drive Y: is C:\framepoke-subst, as `subst Y: C:\framepoke-subst` would make
# it on Windows, for the tests of one file named through two drives. No
# test works in it: Wine would name a working folder there through Y:.
mkdir -p "$prefix/drive_c/framepoke-subst"
ln -sfn ../drive_c/framepoke-subst "$prefix/dosdevices/y:"

# Wine takes its ANSI code page from the Unix locale: ja_JP gives code page
# 932 (Shift-JIS). The locale is compiled into the build tree, so the
# machine needs only the locale sources, not a generated locale.
if [[ ! -f $locales/ja_JP.UTF-8/LC_CTYPE ]]; then
  mkdir -p "$locales"
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" ||
    echo "localedef could not make ja_JP.UTF-8; the code page test will say what is missing"
fi
