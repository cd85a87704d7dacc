#!/usr/bin/env bash
# The browser stage: builds the web version with Debian's emscripten, records
# what the headless machine shows with the same files, and runs the page's
# tests (Playwright's library driving Debian's Chromium, and puppeteer-core driving
# Debian's Firefox ESR over WebDriver BiDi, the page served on
# 127.0.0.1) under the Node.js on PATH: Debian 12's own (18) or a newer one.
# Installs the Debian and npm packages it needs.
#
#   bash tools/ci/stage-5-browser.sh REPO_ROOT
set -euo pipefail
source "$(cd "${1:?usage: stage-5-browser.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
root="$eggcatch_root"
tests="$root/tests/web"
ensure_sets test web
ensure_packages chromium firefox-esr
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm

# The oldest Node.js the test library runs on, as tests/web/package.json
# states it ("engines"); npm ci --engine-strict below holds the library to it.
need="$(sed -n 's/^ *"node": *">= *\([0-9][0-9]*\)[^"]*".*/\1/p' "$tests/package.json")"
[ -n "$need" ] || { echo "tests/web/package.json names no \"engines\": {\"node\": \">=N\"}" >&2; exit 1; }
have="$(node --version 2>/dev/null || true)"
major="$(printf '%s' "$have" | sed -n 's/^v\([0-9][0-9]*\)\..*/\1/p')"
if [ -z "$major" ] || [ "$major" -lt "$need" ]; then
  echo "stage-5-browser: the browser tests need Node.js $need or newer; $(command -v node) is ${have:-not a working node}." >&2
  echo "Debian 12's own nodejs (18) will do, or any newer Node.js first on PATH." >&2
  exit 1
fi
echo "node $have ($(command -v node)), npm $(npm --version), $(chromium --version 2>/dev/null || echo 'chromium ?')"

web="$BUILD_WEB"
bash "$root/tools/build-web.sh" "$web" --test-pages

# The headless machine's start screen, poses, tones and texts, from the
# suite's build (no window needed).
configure_test_build
cmake --build "$BUILD_TEST" -j "$JOBS" --target web_reference
rm -rf "$web/reference" "$web/test-artifacts"
"$BUILD_TEST/tests/web/web_reference" "$root/data" "$web/reference"

cd "$tests"
npm ci --engine-strict --no-audit --no-fund --loglevel=error
EGGCATCH_WEB_BUILD="$web" CHROMIUM="$(command -v chromium)" FIREFOX="$(command -v firefox-esr)" \
  node --test
