#!/usr/bin/env bash
# Builds the game in Release in build-play/ (installing what it needs on
# Debian) and starts it with data/ as its current folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
ensure_sets play
cmake -S "$eggcatch_root" -B "$BUILD_PLAY" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEGGCATCH_TESTS=OFF >/dev/null
cmake --build "$BUILD_PLAY" -j "$JOBS" --target eggcatch
cd "$eggcatch_root/data"
exec "$BUILD_PLAY/eggcatch"
