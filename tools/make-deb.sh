#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (installing what that needs:
# the build's packages, dpkg-dev and file) and prints its path.
#   tools/make-deb.sh [-DEGGCATCH_MAINTAINER="Name <user@domain>"] [other cmake -D...]
# Install it with `apt install ./build-deb/eggcatch_VERSION_ARCH.deb` as root
# (with sudo otherwise).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
ensure_sets deb
# Debian's build flags, as a Debian package is built with: every hardening
# feature (fortified libc calls, stack protector, relocations read-only and
# bound at start), build paths left out of the program.  The Release
# settings keep their own -O3; the debug information would only be stripped.
cd "$eggcatch_root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
configure_preset deb "$BUILD_DEB" \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  "$@"
# What the package holds (cpack installs, it does not build).
cmake --build "$BUILD_DEB" -j "$JOBS" --target eggcatch eggcatch_manpage eggcatch_changelog eggcatch_icons
rm -f "$BUILD_DEB"/eggcatch_*.deb
(cd "$BUILD_DEB" && cpack -G DEB >/dev/null)
debs=("$BUILD_DEB"/eggcatch_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "make-deb: cpack made no single .deb: ${debs[*]}" >&2; exit 1; }
echo "${debs[0]}"
