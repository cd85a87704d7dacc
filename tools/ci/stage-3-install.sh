#!/usr/bin/env bash
# The Debian package as a player meets it: builds the .deb with CPack,
# installs it on this machine with apt, runs `eggcatch` from another folder
# on a virtual display (Esc, epilogue, exit status 0), purges it and checks
# that nothing it installed is left; then the temporary-prefix install test.
# Needs root (CI runs as root).  Usage: bash stage-3-install.sh REPO_ROOT
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$root/tools/ci/packages.sh"
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool dpkg-dev desktop-file-utils man-db groff-base file
[ "$(id -u)" -eq 0 ] || { echo "stage-3-install: installing the package needs root" >&2; exit 1; }
# The package is installed system-wide: one such stage at a time on a
# machine, whichever checkout runs it.
exec 9>/tmp/eggcatch-install-stage.lock
flock 9

build="$root/build-deb"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DEGGCATCH_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

echo "== cpack -G DEB"
rm -f "$build"/eggcatch_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/eggcatch_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb: ${debs[*]}" >&2; exit 1; }
deb="${debs[0]}"
echo "-- $(basename "$deb")"
dpkg-deb -f "$deb"
echo "-- contents"
dpkg -c "$deb"

fail() { echo "FAIL: $*" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = eggcatch ] || fail "package name $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
field Depends | grep -q 'libsdl2-2.0-0' || fail "Depends lacks libsdl2-2.0-0: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), project $version"
for path in ./usr/bin/eggcatch ./usr/lib/eggcatch/eggcatch ./usr/share/eggcatch/SVGA256.BGI \
            ./usr/share/eggcatch/backgrnd.bit ./usr/share/applications/eggcatch.desktop \
            ./usr/share/icons/hicolor/256x256/apps/eggcatch.png ./usr/share/man/man6/eggcatch.6.gz; do
  dpkg -c "$deb" | awk '{print $6}' | grep -qxF "$path" || fail "the package lacks $path"
done
strip_check="$(mktemp -d)"
dpkg-deb -x "$deb" "$strip_check"
kind="$(file -b "$strip_check/usr/lib/eggcatch/eggcatch")"
case "$kind" in
  *"not stripped"*|*"with debug_info"*) fail "the program in the package is not stripped: $kind" ;;
  *ELF*", stripped"*) ;;
  *) fail "the program in the package is not a stripped ELF program: $kind" ;;
esac
rm -rf "$strip_check"

echo "== install with apt"
installed() { [ "$(dpkg-query -W -f='${Status}' eggcatch 2>/dev/null)" = "install ok installed" ]; }
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq eggcatch >/dev/null; }
# A run that stopped half-way may have left the package installed.
if installed; then purge; fi
for path in /usr/bin/eggcatch /usr/lib/eggcatch /usr/share/eggcatch; do
  [ ! -e "$path" ] || fail "$path is there before the package is installed"
done
# Whatever goes wrong from here on, the machine is not left with the package.
trap 'if installed; then purge; fi' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed || fail "eggcatch is not installed"
list="$(mktemp)"
dpkg -L eggcatch >"$list"
echo "-- dpkg -L eggcatch: $(wc -l <"$list") paths"
[ "$(command -v eggcatch)" = /usr/bin/eggcatch ] || fail "eggcatch on PATH is $(command -v eggcatch)"

echo "== eggcatch from another folder"
run_status=0
bash "$root/tests/install/run_headless.sh" eggcatch || run_status=$?

echo "== purge"
purge
if installed; then fail "eggcatch is still installed"; fi
# Every path the package had must be gone, but for folders that other
# packages also own (such as /usr/share/applications) or that hold files of
# others.
left=0
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && ! [ -L "$path" ]; then
    if dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; then continue; fi
  fi
  echo "left behind: $path" >&2
  left=$((left + 1))
done <"$list"
rm -f "$list"
[ "$left" -eq 0 ] || fail "$left path(s) of the package left after purge"
for path in /usr/lib/eggcatch /usr/share/eggcatch /usr/bin/eggcatch; do
  [ ! -e "$path" ] || fail "$path left after purge"
done
echo "ok: purge left nothing of the package behind"
[ "$run_status" -eq 0 ] || fail "the installed package did not play (see above)"
echo "ok: the package installs, plays from another folder, and purges clean"

echo "== install into a temporary prefix"
bash "$root/tests/install/check_install.sh" "$build" --strict
