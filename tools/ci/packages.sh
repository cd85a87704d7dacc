# The Debian packages each command needs, the build folders, and installing
# what is missing (with sudo when not root).  Source this file, then:
#   ensure_packages PKG...        install those of PKG... that are missing
#   ensure_sets SET...            the same for named sets (see package_set)
#   as_root COMMAND...            run a command as root (sudo when not root)
#   require_e2e BUILD SUITE...    fail unless BUILD has the end-to-end tests
#                                 (label e2e) of each GoogleTest SUITE
# EGGCATCH_JOBS sets the parallel jobs of builds and tests (default: the
# number of processors).

eggcatch_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
JOBS="${EGGCATCH_JOBS:-$(nproc)}"

# A build folder for each purpose, each with its own settings (its preset in
# CMakePresets.json), so that switching between the commands reconfigures
# and rebuilds nothing already built.
BUILD_PLAY="$eggcatch_root/build-play"      # tools/play.sh: Release, no tests
BUILD_TEST="$eggcatch_root/build-test"      # the suite
BUILD_ASAN="$eggcatch_root/build-asan"      # the suite under ASan and UBSan
BUILD_TSAN="$eggcatch_root/build-tsan"      # the threaded parts under TSan
BUILD_FUZZ="$eggcatch_root/build-fuzz"      # the fuzzers (clang)
BUILD_BENCH="$eggcatch_root/build-bench"    # tools/bench.sh: Release
BUILD_DEB="$eggcatch_root/build-deb"        # tools/make-deb.sh: Release, /usr
BUILD_WEB="$eggcatch_root/build-web"        # tools/build-web.sh: emscripten

# A build folder configured by its preset of CMakePresets.json (whose build
# folders are these), from any folder: configure_preset NAME FOLDER [-D...].
configure_preset() {
  local preset="$1" folder="$2"
  shift 2
  cmake -S "$eggcatch_root" --preset "$preset" -B "$folder" "$@" >/dev/null
}

# The suite's build, as the suite stage and the browser stage (for its
# references) configure it: with the tests, warnings as errors.
configure_test_build() {
  configure_preset test "$BUILD_TEST"
}

# What building the program needs (libinih-dev: the settings file's parser).
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev
  libinih-dev)
# What the tests need besides: GoogleTest, clang and its sanitizer run-times
# for the fuzzers, clang-format for the layout check of the C++ files, a
# virtual display with keys and screenshots for the real program, a
# PulseAudio server and parec to hear its sound as a player does, and the
# desktop entry and man page checkers, the locales' sources from which a
# test makes the Russian terminals' locales, and acl to let the sanitizer
# stage's throwaway user into the source's folders (root's home, for one).
TEST_PACKAGES=(libgtest-dev clang libclang-rt-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick pulseaudio pulseaudio-utils
  desktop-file-utils man-db groff-base locales acl)
# What `cpack -G DEB` needs: dpkg-shlibdeps for the dependencies, file for
# telling programs from data.
DEB_PACKAGES=(dpkg-dev file)
# The browser build and its tests: Debian's emscripten (which brings Debian's
# nodejs), Chromium, and npm for the test library.
WEB_PACKAGES=(emscripten python3)
BROWSER_TEST_PACKAGES=(chromium firefox-esr nodejs npm)

# The packages of a named set, one a line.
package_set() {
  case "$1" in
    play) printf '%s\n' "${BUILD_PACKAGES[@]}" ;;
    test) printf '%s\n' "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ;;
    deb) printf '%s\n' "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}" ;;
    web) printf '%s\n' "${WEB_PACKAGES[@]}" cmake ninja-build ;;
    bench) printf '%s\n' "${BUILD_PACKAGES[@]}" xvfb xdotool openbox pulseaudio pulseaudio-utils ;;
    *) echo "unknown package set '$1' (play, test, deb, web, bench)" >&2; return 2 ;;
  esac
}

# The packages a stage of tools/run-tests.sh needs (its name without the
# number), one a line: what the stage installs for itself, and what
# run-tests.sh names in one line when it cannot install them.
stage_packages() {
  case "$1" in
    suite | sanitizers | hardening) package_set test ;;
    install) package_set deb && printf '%s\n' xvfb xdotool desktop-file-utils man-db groff-base lintian ;;
    browser)
      package_set test && package_set web && printf '%s\n' "${BROWSER_TEST_PACKAGES[@]:0:2}"
      # Chromium and Firefox ESR; a Node.js and npm of the user's own, first
      # on PATH, serve as well as Debian's.
      command -v node >/dev/null || echo nodejs
      command -v npm >/dev/null || echo npm
      ;;
    *) echo "unknown stage '$1'" >&2; return 2 ;;
  esac
}

# Of PKG..., those not installed, one a line.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# How this user becomes root, in ROOT_CMD: nothing as root, otherwise sudo
# where it lets this user in (without a password, or with one typed at the
# terminal).  Fails where neither is so.
root_command() {
  ROOT_CMD=()
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null || return 1
  if sudo -n true 2>/dev/null || { { : </dev/tty; } 2>/dev/null && sudo -v; }; then
    ROOT_CMD=(sudo)
    return 0
  fi
  return 1
}

as_root() {
  root_command || { echo "not root and no sudo: cannot run $*" >&2; return 1; }
  "${ROOT_CMD[@]}" "$@"
}

ensure_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! root_command; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root, or sudo that lets $(id -un) in; as root run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  # Another apt or dpkg at work (an upgrade, a second build) is waited for.
  local lock=(-o DPkg::Lock::Timeout=600)
  "${ROOT_CMD[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -qq
  "${ROOT_CMD[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_sets() {
  local all=() set list
  for set in "$@"; do
    list="$(package_set "$set")" || return 2
    mapfile -t -O "${#all[@]}" all <<<"$list"
  done
  ensure_packages "${all[@]}"
}

# The end-to-end tests are registered only where their programs are found
# (tests/e2e/CMakeLists.txt): a stage that means to run them fails, naming
# what is missing, rather than pass without them.
require_e2e() {
  local build="$1" suite listed missing=()
  shift
  listed="$(ctest --test-dir "$build" -N -L e2e)"
  for suite in "$@"; do
    grep -q "Test *#[0-9]*: $suite\." <<<"$listed" || missing+=("$suite")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "the end-to-end tests ${missing[*]} are not registered in $build; CMake said:" >&2
  cmake "$build" 2>&1 | grep "left out" >&2 || true
  return 1
}
