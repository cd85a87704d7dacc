#!/usr/bin/env bash
# Builds the game (installing what it needs on Debian) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/ci/packages.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEGGCATCH_TESTS=OFF >/dev/null
cmake --build "$root/build" --target eggcatch
cd "$root/data"
exec "$root/build/eggcatch"
