#!/usr/bin/env bash
# Adds Debian's contrib component to the apt sources of the running release
# where they name its main component without contrib: VICE, which the C64
# tests run on, is in contrib, which a minimal installation or a debootstrap
# root leaves out. Reads both formats apt has: one-line entries in
# sources.list and sources.list.d/*.list (Debian 12, and debootstrap's root
# of Debian 13) and deb822 stanzas in sources.list.d/*.sources (Debian 13's
# installer, and some Debian 12 images).
#
#   debian_contrib.sh CODENAME [APT-DIR]
#
# Only entries of the release's own suites (CODENAME and its -updates,
# -security, -backports and -proposed-updates) are changed: another archive
# (a vendor's, or another release's) has no contrib of Debian's to add. A file is rewritten
# only when one of its entries changes, in place (cat into it), so that its
# owner and mode stay. Prints the files it changed, one a line; says
# nothing and changes nothing when every entry already has contrib.
set -euo pipefail
codename=${1:?usage: debian_contrib.sh CODENAME [APT-DIR]}
apt_dir=${2:-/etc/apt}

# One-line entries: "deb [options] URI SUITE COMPONENT...", options in
# brackets that may hold spaces; comments and other lines pass unchanged.
one_line() {
  awk -v codename="$codename" '
    function ours(suite) { return suite in own }
    BEGIN { own[codename]; own[codename "-updates"]; own[codename "-security"]
            own[codename "-backports"]; own[codename "-proposed-updates"] }
    {
      line = $0
      sub(/#.*/, "", line)
      if (line !~ /^[ \t]*deb(-src)?[ \t]/) { print; next }
      sub(/\[[^]]*\]/, "", line)
      n = split(line, field, /[ \t]+/)
      first = (field[1] == "") ? 2 : 1
      # field[first] is deb, then the URI, the suite and the components.
      if (!ours(field[first + 2])) { print; next }
      main = 0; contrib = 0
      for (i = first + 3; i <= n; i++) {
        if (field[i] == "main") main = 1
        if (field[i] == "contrib") contrib = 1
      }
      if (!main || contrib) { print; next }
      comment = ""
      if (match($0, /[ \t]*#.*/)) { comment = substr($0, RSTART); body = substr($0, 1, RSTART - 1) }
      else body = $0
      sub(/[ \t]+$/, "", body)
      print body " contrib" comment
    }' "$1"
}

# deb822 stanzas, separated by blank lines: the Components line of a stanza
# whose Suites hold one of the release's own gains contrib. A stanza is
# read whole first, since Suites may come after Components.
deb822() {
  awk -v codename="$codename" '
    function ours(suites,   n, s, i) {
      n = split(suites, s, /[ \t]+/)
      for (i = 1; i <= n; i++)
        if (s[i] in own) return 1
      return 0
    }
    function flush(   i, add, value) {
      add = 0
      if (components > 0 && ours(suites) && enabled) {
        value = " " lines[components] " "
        sub(/^[^:]*:/, " ", value)
        gsub(/\t/, " ", value)
        add = index(value, " main ") > 0 && index(value, " contrib ") == 0
      }
      for (i = 1; i <= count; i++) {
        if (i == components && add) {
          line = lines[i]
          sub(/[ \t]+$/, "", line)
          print line " contrib"
        } else print lines[i]
      }
      count = 0; components = 0; suites = ""; enabled = 1
    }
    BEGIN {
      own[codename]; own[codename "-updates"]; own[codename "-security"]
      own[codename "-backports"]; own[codename "-proposed-updates"]
      count = 0; components = 0; suites = ""; enabled = 1
    }
    /^[ \t]*$/ { flush(); print; next }
    {
      lines[++count] = $0
      if (tolower($0) ~ /^components:/) components = count
      if (tolower($0) ~ /^suites:/) { suites = $0; sub(/^[^:]*:/, "", suites) }
      if (tolower($0) ~ /^enabled:[ \t]*no[ \t]*$/) enabled = 0
    }
    END { flush() }' "$1"
}

shopt -s nullglob
for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list \
  "$apt_dir"/sources.list.d/*.sources; do
  [[ -f $file ]] || continue
  case $file in
    *.sources) changed=$(deb822 "$file") ;;
    *) changed=$(one_line "$file") ;;
  esac
  if [[ $changed != "$(cat "$file")" ]]; then
    printf '%s\n' "$changed" >"$file"
    echo "$file"
  fi
done
