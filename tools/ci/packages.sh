# The Debian packages each command needs, the build folders, and installing
# what is missing (with sudo when not root).  Source this file, then:
#   ensure_packages PKG...        install those of PKG... that are missing
#   ensure_sets SET...            the same for named sets (see package_set)
#   as_root COMMAND...            run a command as root (sudo when not root)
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
# desktop entry and man page checkers, and the locales' sources from which
# a test makes the Russian terminals' locales.
TEST_PACKAGES=(libgtest-dev clang libclang-rt-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick pulseaudio pulseaudio-utils
  desktop-file-utils man-db groff-base locales)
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
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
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
