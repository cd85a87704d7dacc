#!/usr/bin/env bash
# The browser stage: builds the web version with Debian's emscripten, records
# what the headless machine shows with the same files, and runs the page's
# tests (Playwright's library driving Debian's Chromium, the page served on
# 127.0.0.1).  Installs the Debian and npm packages it needs.
#
#   bash tools/ci/stage-5-browser.sh REPO_ROOT
set -euo pipefail
root="$(cd "${1:?usage: stage-5-browser.sh REPO_ROOT}" && pwd)"
source "$root/tools/ci/packages.sh"
ensure_packages "${BUILD_PACKAGES[@]}" emscripten chromium python3 libgtest-dev libgmock-dev
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm
jobs="$(nproc)"

web="$root/build-web"
bash "$root/tools/build-web.sh" "$web" --test-pages

# The headless machine's start screen, poses, tones and texts, from a native
# build of its own (no window needed).
native="$root/build-web-native"
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEGGCATCH_SDL=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target web_reference
rm -rf "$web/reference" "$web/test-artifacts"
"$native/tests/web/web_reference" "$root/data" "$web/reference"

cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error
EGGCATCH_WEB_BUILD="$web" CHROMIUM="$(command -v chromium)" \
  node --test
