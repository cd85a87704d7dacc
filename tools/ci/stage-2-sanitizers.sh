#!/usr/bin/env bash
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-asan/.  Run as root, the end-to-end tests (label "e2e": the real
# program, its window, sound and streams) then run once more as a user who
# is not root, made for the stage and removed after it: SDL, D-Bus and the
# sound server take other ways for such a user (SDL cannot raise a thread's
# priority, for one), and those must be as clean.  EGGCATCH_AS_USER=no
# leaves that run out.  Usage: bash stage-2-sanitizers.sh REPO_ROOT
set -euo pipefail
source "$(cd "${1:?usage: stage-2-sanitizers.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
ensure_sets test
configure_preset asan "$BUILD_ASAN"
cmake --build "$BUILD_ASAN" -j "$JOBS"
require_e2e "$BUILD_ASAN" EndToEnd Robust ThroughPulseAudio
sanitizers=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
# The perfect player's twenty games on each machine are the suite's to play
# (each game takes 20 s and more here, twenty times what it takes there);
# its single whole games run here as everywhere.
env "${sanitizers[@]}" ctest --test-dir "$BUILD_ASAN" -j "$JOBS" --output-on-failure \
  -E 'APerfectPlayerMissesNoEggInTwentyGames'

if [ "$(id -u)" -ne 0 ]; then
  echo "-- the end-to-end tests ran as $(id -un), who is not root"
  exit 0
fi
if [ "${EGGCATCH_AS_USER:-yes}" = no ]; then
  echo "-- the end-to-end tests as a user who is not root: left out (EGGCATCH_AS_USER=no)"
  exit 0
fi
source "$eggcatch_root/tools/ci/throwaway-user.sh"
throwaway_user_make
echo "-- the end-to-end tests again as $THROWAWAY_USER, who is not root"
# The user reads the sources (the game's files, the leak suppressions) and
# the build, and writes only CTest's own records.
throwaway_user_reach "$eggcatch_root/data" "$eggcatch_root/tests/e2e/lsan.supp" "$BUILD_ASAN"
throwaway_user_lend "$BUILD_ASAN/Testing"
throwaway_user_run env "${sanitizers[@]}" ctest --test-dir "$BUILD_ASAN" -L e2e --output-on-failure
