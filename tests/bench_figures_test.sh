#!/usr/bin/env bash
# The README's performance figures are copied from the kept benchmark
# output: every measured figure of its Performance section (a number with a
# decimal point, or a count of five or more digits) must stand in
# bench/results.txt as it stands in the README. A figure typed from another
# run, rounded anew or left over from an older one fails here.
#   bench_figures_test.sh SOURCE_DIR
set -euo pipefail
source=$1
results=$source/bench/results.txt
[[ -f $results ]] || { echo "FAILED: $results is missing"; exit 1; }
section=$(awk '/^## / { inside = ($0 == "## Performance") } inside' "$source/README.md")
[[ -n $section ]] || { echo "FAILED: README.md has no Performance section"; exit 1; }
# The output's numbers as words, so that 0.2 does not match inside 30.2.
known=$(grep -oE '[0-9]+(\.[0-9]+)?' "$results" | sort -u)
missing=0 checked=0
while read -r figure; do
  checked=$((checked + 1))
  if ! grep -qxF -- "$figure" <<<"$known"; then
    echo "README.md quotes $figure, which bench/results.txt does not show"
    missing=$((missing + 1))
  fi
done < <(grep -oE '[0-9]+\.[0-9]+|\b[0-9]{5,}\b' <<<"$section" | sort -u)
((checked > 0)) || { echo "FAILED: no figures found in the README's Performance section"; exit 1; }
if ((missing)); then
  echo "FAILED: $missing of $checked figures not in bench/results.txt (run bash bench/record and copy them from there)"
  exit 1
fi
echo "all $checked figures of the README's Performance section are in bench/results.txt"
