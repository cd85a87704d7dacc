#!/usr/bin/env bash
# The suite: builds everything with the tests in build-test/ and runs them
# with CTest (GoogleTest on the headless machine in machine time, the tools,
# the art, the real program in a window under Xvfb, the temporary-prefix
# install).  Usage: bash stage-1-suite.sh REPO_ROOT
set -euo pipefail
source "$(cd "${1:?usage: stage-1-suite.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
ensure_sets test
configure_test_build
cmake --build "$BUILD_TEST" -j "$JOBS"
require_e2e "$BUILD_TEST" EndToEnd Robust ThroughPulseAudio
ctest --test-dir "$BUILD_TEST" -j "$JOBS" --output-on-failure
