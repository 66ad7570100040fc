#!/usr/bin/env bash
# Runs the README's Quick start on Debian 13 (trixie) as on a fresh
# machine: in a chroot made with debootstrap, on a copy of this checkout,
# the prerequisites the README names (cmake g++ make) installed, then
# tests/readme_quick_start.sh: the first command, which builds build/, then
# bash tests/run_all.sh, then the first again. CI runs it after the same on
# the host (.ci/run); it needs root, the Debian package debootstrap and
# Debian's mirror.
#
# The root is kept in FRAMEPOKE_CHROOT_CACHE (default
# ~/.cache/framepoke, outside the checkout), so a later run reuses it with
# the packages the first run installed; delete the folder to start afresh.
# Each run first brings the root's packages up to current trixie
# (apt-get update and upgrade, logged beside the root in
# debian-trixie-amd64.upgrade.log); when that fails, the root is made
# afresh.
# /proc, /sys and /dev are mounted for the run and unmounted afterwards,
# also when it fails. JOBS and CI are passed on; DEBIAN13_STAGES is passed
# on as RUN_ALL_STAGES (see tests/run_all.sh), default all stages. The
# expensive tests (files past 2 and 4 GiB) are left out: the host's run has
# them in the same builds, on the same kernel and file system as the
# chroot's; DEBIAN13_EXPENSIVE=1 runs them here too.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
release=trixie
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${FRAMEPOKE_CHROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/framepoke}
root=$cache/debian-$release-amd64
copy=/root/framepoke          # the checkout's copy, as seen inside the root
say() { echo "tests/debian13.sh: $*"; }

if ((EUID != 0)); then
  say "needs root (debootstrap, mount, chroot)"
  exit 1
fi
if [[ $(uname -m) != x86_64 ]]; then
  say "needs an amd64 host: the root is amd64 and the suite's amd64 stages run in it"
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap ||
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap; }
fi

mkdir -p "$cache"
# One run at a time per root: a second one would share its mounts.
exec 9>"$root.lock"
flock -n 9 || { say "waiting for another run on $root"; flock 9; }

# --- The root, and its mounts, undone on every way out ---------------------------
# Made in a folder of its own and renamed when complete, so that a broken
# debootstrap is never taken for a root.
make_root() {
  rm -rf "$root.partial"
  say "making a Debian $release root in $root"
  debootstrap --variant=minbase "$release" "$root.partial" "$mirror"
  # Packages installed later must not start services in the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root.partial/usr/sbin/policy-rc.d"
  chmod 755 "$root.partial/usr/sbin/policy-rc.d"
  mv "$root.partial" "$root"
}
mounted=()
mount_in_root() {  # mount_in_root DIR MOUNT-ARGUMENTS...
  local dir=$root/$1
  shift
  mount "$@" "$dir"
  mounted+=("$dir")
}
mount_root() {
  mount_in_root proc -t proc proc
  mount_in_root sys -t sysfs sysfs
  mount_in_root dev --rbind /dev
  mount --make-rslave "$root/dev"
}
# Ends the processes a run left behind in the root (a wineserver, say),
# which would keep its mounts busy, and unmounts them; false if one stays.
unmount_root() {
  local pid i status=0
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $(readlink "/proc/$pid/root" 2>/dev/null) == "$root" ]] && kill -9 "$pid" 2>/dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" ||
      { say "could not unmount ${mounted[i]}"; status=1; }
  done
  mounted=()
  return "$status"
}
cleanup() {
  local status=$?
  unmount_root || status=1
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The root's packages brought up to the release's current ones.
upgrade_log=$root.upgrade.log
upgrade_root() {
  say "upgrading the root's packages (apt-get update, upgrade; log: $upgrade_log)"
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive \
    sh -c 'apt-get update && apt-get upgrade -y -o Dpkg::Options::=--force-confold' \
    >"$upgrade_log" 2>&1 </dev/null
}
start_root() {
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount_root
}

if [[ ! -d $root ]]; then
  make_root
else
  say "reusing the Debian $release root in $root"
fi
start_root
if ! upgrade_root; then
  tail -n 30 "$upgrade_log"
  say "the upgrade failed: making the root afresh"
  unmount_root
  # Nothing may be mounted in it when it is removed: a bound /dev would
  # be emptied with it.
  if grep -qF " $root/" /proc/self/mounts; then
    say "FAILED: $root still has mounts; not removing it"
    exit 1
  fi
  rm -rf --one-file-system "$root"
  make_root
  start_root
  upgrade_root || { tail -n 30 "$upgrade_log"; say "FAILED: upgrading a fresh root"; exit 1; }
fi

# --- The checkout's copy --------------------------------------------------------
# The files git knows, and new ones it does not ignore, as they are now; no
# build folders.
rm -rf "$root$copy"
mkdir -p "$root$copy"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar -c --null -T - -f -) | tar -x -C "$root$copy" -f -
else
  tar -c -C "$source_dir" --exclude='./build' --exclude='./build-*' -f - . |
    tar -x -C "$root$copy" -f -
fi

# --- The run ----------------------------------------------------------------------
say "running the README's Quick start on Debian $(cat "$root/etc/debian_version")"
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" ${JOBS:+JOBS=$JOBS} \
  ${FUZZ_SECONDS:+FUZZ_SECONDS=$FUZZ_SECONDS} ${DEBIAN13_STAGES:+RUN_ALL_STAGES=$DEBIAN13_STAGES} \
  RUN_ALL_EXPENSIVE="${DEBIAN13_EXPENSIVE:-0}" DEBIAN_FRONTEND=noninteractive \
  bash -c "cd $copy && apt-get install -y --no-install-recommends cmake g++ make &&
           bash tests/readme_quick_start.sh" || status=$?

# A fuzzing finding is saved in the copy's corpus; keep it in the checkout.
cp -r -n "$root$copy/fuzz/corpus/." "$source_dir/fuzz/corpus/" 2>/dev/null || true
if ((status == 0)); then
  say "passed on Debian $release"
else
  say "FAILED on Debian $release (status $status)"
fi
exit "$status"
