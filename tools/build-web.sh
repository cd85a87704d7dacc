#!/usr/bin/env bash
# Builds the browser version of the game with Debian's emscripten (installed
# if missing): build-web/eggcatch.html with eggcatch.js, eggcatch.wasm,
# speaker-player.js and the game's files from data/ in eggcatch.data.
#
#   tools/build-web.sh [BUILD_FOLDER] [--test-pages]
#
# --test-pages also builds the pages the browser tests need (a page without
# backgrnd.bit).  Serve the folder and open eggcatch.html, for example:
#   python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web
#   then http://127.0.0.1:8000/eggcatch.html
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
root="$eggcatch_root"
build="$BUILD_WEB"
test_pages=0
for arg in "$@"; do
  case "$arg" in
    --test-pages) test_pages=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done

ensure_sets web

# Emscripten's JavaScript tools run under Node.js and need acorn, which
# Debian installs in its own folder of Node.js modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# -sMINIFY_HTML=0 is among the link options of cmake/web.cmake: Debian's
# emscripten crashes writing a minified page at -O1 and above.
# The preset "web" of CMakePresets.json, under emcmake (which also sets
# node as the emulator).  What configuring says, emcmake's line about the
# command included, is shown only when it fails.
if ! configured="$(emcmake cmake -S "$root" --preset web -B "$build" \
                   -DEGGCATCH_NODE_PATH="$NODE_PATH" 2>&1)"; then
  printf '%s\n' "$configured" >&2
  exit 1
fi
cmake --build "$build" -j "$JOBS"
if [ "$test_pages" = 1 ]; then
  cmake --build "$build" --target eggcatch_web_test_pages
fi
echo "Built $build/eggcatch.html"
echo "Serve it with: python3 -m http.server 8000 --bind 127.0.0.1 --directory $build"
echo "and open http://127.0.0.1:8000/eggcatch.html"
