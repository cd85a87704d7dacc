#!/usr/bin/env bash
# Builds the game and its benchmark in Release in build-bench/ (installing
# what they need on Debian) and runs the benchmark, from any folder.  It ends
# with one line per figure, "name: value".  Arguments go to the benchmark
# (--only headless, paced, window or sound; --markdown FILE writes the
# figures as a Markdown page).  --markdown alone writes docs/benchmark.md.
#   tools/bench.sh --page [--only cpu|latency|load|size] [--firefox]
# measures the browser page instead (bench/page/page-figures.mjs): it builds
# the web version in build-web/ and drives Debian's Chromium (or Firefox
# ESR) with the browser tests' libraries.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
if [ "${1:-}" = --page ]; then
  shift
  # Chromium (Firefox ESR for --firefox); a Node.js and npm of the user's
  # own, first on PATH, serve as well as Debian's.
  browsers=(chromium)
  [[ " $* " == *" --firefox "* ]] && browsers+=(firefox-esr pulseaudio)
  ensure_packages "${browsers[@]}" $(command -v node >/dev/null || echo nodejs) \
    $(command -v npm >/dev/null || echo npm)
  bash "$eggcatch_root/tools/build-web.sh" "$BUILD_WEB" >/dev/null
  (cd "$eggcatch_root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
  EGGCATCH_WEB_BUILD="$BUILD_WEB" exec node "$eggcatch_root/bench/page/page-figures.mjs" "$@"
fi
# The build, and for the program in a window: a virtual display, keys and a
# window manager for full screen; for its sound, a PulseAudio server and parec.
ensure_sets bench
configure_preset bench "$BUILD_BENCH"
cmake --build "$BUILD_BENCH" -j "$JOBS" --target eggcatch eggcatch-bench
args=()
while (($#)); do
  if [[ $1 == --markdown && ( $# -eq 1 || $2 == --* ) ]]; then
    args+=(--markdown "$eggcatch_root/docs/benchmark.md")
  elif [[ $1 == --markdown ]]; then
    # A file named relative to the folder the command is typed in.
    args+=(--markdown "$(realpath -m -- "$2")")
    shift
  else
    args+=("$1")
  fi
  shift
done
exec "$BUILD_BENCH/eggcatch-bench" "${args[@]}"
