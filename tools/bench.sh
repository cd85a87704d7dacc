#!/usr/bin/env bash
# Builds the game and its benchmark in Release (installing what they need on
# Debian) and runs the benchmark, from any folder.  It ends with one line per
# figure, "name: value".  Arguments go to the benchmark (--only headless,
# paced or window).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/ci/packages.sh"
# The build, and for the program in a window: a virtual display and keys.
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEGGCATCH_TESTS=OFF >/dev/null
cmake --build "$root/build" --target eggcatch eggcatch-bench
exec "$root/build/eggcatch-bench" "$@"
