#!/usr/bin/env bash
# Runs the README's Quick start as a new user does, from the top of the
# checkout: each command of its code block in order, each as typed at a
# shell prompt, then the first one again, which must still work once the
# test suite (the second) has run. Stops at the first command whose status
# is not 0. .ci/run runs it on the host, tests/debian13.sh in its Debian 13
# root; the environment (JOBS, RUN_ALL_STAGES, CI, ...) reaches the
# commands.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "tests/readme_quick_start.sh: $*"; }

# The lines of the first code block under "## Quick start".
mapfile -t commands < <(awk '/^## / { quick = ($0 == "## Quick start"); next }
                             quick && /^```/ { if (inside) exit; inside = 1; next }
                             inside' README.md)
if ((${#commands[@]} < 2)); then
  say "FAILED: README.md's Quick start holds ${#commands[@]} commands, not the two expected"
  exit 1
fi
for command in "${commands[@]}" "${commands[0]}"; do
  say "running: $command"
  status=0
  bash -c "$command" || status=$?
  if ((status != 0)); then
    say "FAILED: status $status from: $command"
    exit 1
  fi
done
say "passed: ${#commands[@]} commands, then the first again"
