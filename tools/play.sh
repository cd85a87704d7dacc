#!/usr/bin/env bash
# Builds the game in Release in build-play/ (installing what it needs on
# Debian) and starts it with data/ as its current folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
ensure_sets play
configure_preset play "$BUILD_PLAY"
cmake --build "$BUILD_PLAY" -j "$JOBS" --target eggcatch
cd "$eggcatch_root/data"
exec "$BUILD_PLAY/eggcatch"
