#!/usr/bin/env bash
# Compiles each case of clock_mix.cpp: case 0, the named conversions, must
# compile (so the test itself is sound), and every other case, a host time
# mixed into machine time, must be refused by the compiler.
# Usage: bash clock_mix.sh CXX SOURCE_DIR CASES
set -uo pipefail
cxx="$1" src="$2" cases="$3"
compile() {
  "$cxx" -std=c++20 -Wall -Wextra -Wconversion -fsyntax-only -I "$src/src" -DCASE="$1" \
    "$src/tests/boundary/clock_mix.cpp" 2>&1
}
if ! out="$(compile 0)"; then
  echo "$out"
  echo "FAIL: the named conversions do not compile"
  exit 1
fi
echo "ok: case 0 (MachineTimeOfHost, HostTimeOfMachine) compiles"
status=0
for n in $(seq 1 "$cases"); do
  line="$(grep -A1 "^#elif CASE == $n\$" "$src/tests/boundary/clock_mix.cpp" | tail -n 1 | sed 's/^ *//')"
  if out="$(compile "$n")"; then
    echo "FAIL: case $n compiles: $line"
    status=1
  elif ! grep -q 'error' <<<"$out"; then
    echo "$out"
    echo "FAIL: case $n did not compile, but without a compiler error"
    status=1
  else
    echo "ok: case $n is refused: $line"
  fi
done
exit "$status"
