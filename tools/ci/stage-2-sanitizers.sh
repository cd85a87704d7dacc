#!/usr/bin/env bash
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-asan/.  Usage: bash stage-2-sanitizers.sh REPO_ROOT
set -euo pipefail
source "$(cd "${1:?usage: stage-2-sanitizers.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
ensure_sets test
configure_preset asan "$BUILD_ASAN"
cmake --build "$BUILD_ASAN" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$BUILD_ASAN" -j "$JOBS" --output-on-failure
