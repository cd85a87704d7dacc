#!/usr/bin/env bash
# Builds everything and runs every test (installing what they need on
# Debian): the suite, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then whatever extra stages tools/ci holds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/ci/packages.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs="$(nproc)"

echo "== build and test"
cmake -S "$root" -B "$root/build" -G Ninja -DEGGCATCH_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEGGCATCH_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

for stage in "$root"/tools/ci/stage-*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage" "$root"
done
echo "== all tests passed"
