#!/usr/bin/env bash
# Runs a check that must fail, and must name every one of the patterns
# (extended regular expressions) in what it prints.
# Usage: bash expect_caught.sh PATTERN... -- COMMAND...
set -uo pipefail
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do patterns+=("$1"); shift; done
shift
output="$("$@" 2>&1)"
status=$?
echo "$output"
[ "$status" -ne 0 ] || { echo "FAIL: the check passed"; exit 1; }
for p in "${patterns[@]}"; do
  grep -qE -e "$p" <<<"$output" || { echo "FAIL: the check did not name $p"; exit 1; }
done
echo "ok: the check failed, naming each of them"
