#!/usr/bin/env bash
# The Debian package as a player meets it: builds the .deb (tools/make-deb.sh),
# checks its fields and files and runs lintian on it, installs it on this
# machine with apt, runs `eggcatch` from another folder on a virtual display
# (Esc, epilogue, exit status 0), purges it and checks that nothing it
# installed is left; then the strict temporary-prefix install test.
# Installing system-wide needs root: as another user it runs apt through
# sudo, and where there is no sudo either it is skipped (exit 77), except
# under CI (CI set), where it must run.
#   bash stage-4-install.sh REPO_ROOT
set -euo pipefail
source "$(cd "${1:?usage: stage-4-install.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
root="$eggcatch_root"
if ! root_command; then
  if [ -n "${CI:-}" ]; then
    echo "stage-4-install: FAIL: under CI this stage must run, but $(id -un) is not root and sudo does not let it in" >&2
    exit 1
  fi
  echo "SKIPPED: installing the package system-wide needs root or sudo, and $(id -un) is not root and sudo does not let it in"
  echo "(the suite's install_temp_prefix test still installs into a temporary folder)"
  exit 77
fi
SUDO=("${ROOT_CMD[@]}")
mapfile -t needed < <(stage_packages install)
ensure_packages "${needed[@]}"
# The package is installed system-wide: one such stage at a time on a
# machine, whichever checkout or user runs it.  (The lock is opened for
# reading, so another user's lock file serves too.)
lock=/tmp/eggcatch-install-stage.lock
[ -e "$lock" ] || (umask 000 && : >>"$lock") 2>/dev/null || true
exec 9<"$lock"
flock 9

echo "== tools/make-deb.sh"
bash "$root/tools/make-deb.sh"
build="$BUILD_DEB"
deb="$(ls "$build"/eggcatch_*.deb)"
echo "-- $(basename "$deb")"
dpkg-deb -f "$deb"
echo "-- contents"
dpkg -c "$deb"

fail() { echo "FAIL: $*" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = eggcatch ] || fail "package name $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
maintainer="$(sed -n 's/^EGGCATCH_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")"
[ -n "$maintainer" ] && [ "$(field Maintainer)" = "$maintainer" ] \
  || fail "maintainer '$(field Maintainer)', configured '$maintainer'"
[ "$(field Recommends)" = man-db ] || fail "Recommends: $(field Recommends), not man-db"
field Depends | grep -q 'libsdl2-2.0-0' || fail "Depends lacks libsdl2-2.0-0: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
field Depends | grep -q 'libinih1' || fail "Depends lacks libinih1 (the settings file's parser): $(field Depends)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), project $version"
for path in ./usr/games/eggcatch ./usr/lib/games/eggcatch/eggcatch ./usr/share/games/eggcatch/SVGA256.BGI \
            ./usr/share/games/eggcatch/backgrnd.bit ./usr/share/applications/eggcatch.desktop \
            ./usr/share/icons/hicolor/256x256/apps/eggcatch.png ./usr/share/man/man6/eggcatch.6.gz \
            ./usr/share/doc/eggcatch/copyright ./usr/share/doc/eggcatch/changelog.gz; do
  dpkg -c "$deb" | awk '{print $6}' | grep -qxF "$path" || fail "the package lacks $path"
done
strip_check="$(mktemp -d)"
dpkg-deb -x "$deb" "$strip_check"
kind="$(file -b "$strip_check/usr/lib/games/eggcatch/eggcatch")"
case "$kind" in
  *"not stripped"*|*"with debug_info"*) fail "the program in the package is not stripped: $kind" ;;
  *ELF*", stripped"*) ;;
  *) fail "the program in the package is not a stripped ELF program: $kind" ;;
esac
rm -rf "$strip_check"

echo "== lintian"
# No error; a warning only where docs/installing.md names it
# (as `tag`) with its reason.  Pedantic and informational tags are shown.
report="$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
[ -z "$report" ] && echo "lintian: nothing to report" || printf '%s\n' "$report"
! grep -q '^E: ' <<<"$report" || fail "lintian reports errors"
while read -r tag; do
  [ -n "$tag" ] || continue
  grep -qF -- "\`$tag\`" "$root/docs/installing.md" || fail "lintian warns $tag, which docs/installing.md does not list"
done < <(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u)

echo "== the licence"
# The copyright file in Debian's machine-readable format, MIT for every file
# with the licence's whole text; the source archive carries LICENSE.
copyright="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/eggcatch/copyright)"
grep -qx 'Files: \*' <<<"$copyright" && grep -qx 'License: MIT' <<<"$copyright" \
  || fail "the copyright file does not give License: MIT for Files: *"
grep -q 'Permission is hereby granted, free of charge' <<<"$copyright" \
  || fail "the copyright file lacks the MIT licence's text"
! grep -qi 'example\.org' <<<"$copyright" || fail "the copyright file names an example address"
(cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null)
source_archive="$build/eggcatch.tar.xz"
[ -f "$source_archive" ] || fail "cpack made no $source_archive"
source_files="$(tar -tJf "$source_archive")"
grep -qE '^[^/]+/LICENSE$' <<<"$source_files" || fail "$(basename "$source_archive") lacks LICENSE"
# It unpacks into eggcatch/, the folder the README's commands name.
! grep -qvE '^eggcatch/' <<<"$source_files" || fail "$(basename "$source_archive") holds files outside eggcatch/"
echo "ok: MIT in the package's copyright file, LICENSE in $(basename "$source_archive")"

echo "== install with apt"
installed() { [ "$(dpkg-query -W -f='${Status}' eggcatch 2>/dev/null)" = "install ok installed" ]; }
purge() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq eggcatch >/dev/null; }
# A run that stopped half-way may have left the package installed.
if installed; then purge; fi
for path in /usr/games/eggcatch /usr/lib/games/eggcatch /usr/share/games/eggcatch; do
  [ ! -e "$path" ] || fail "$path is there before the package is installed"
done
# Whatever goes wrong from here on, the machine is not left with the package.
trap 'if installed; then purge; fi' EXIT
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
  install -y -qq --no-install-recommends "$deb" >/dev/null
installed || fail "eggcatch is not installed"
list="$(mktemp)"
dpkg -L eggcatch >"$list"
echo "-- dpkg -L eggcatch: $(wc -l <"$list") paths"
# A player's PATH: Debian's default for users (/etc/login.defs) ends with
# the games folders; root's has none of them.
player_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[ "$(PATH="$player_path" command -v eggcatch)" = /usr/games/eggcatch ] \
  || fail "eggcatch on a player's PATH is $(PATH="$player_path" command -v eggcatch)"

echo "== eggcatch from another folder"
run_status=0
PATH="$player_path" bash "$root/tests/install/run_headless.sh" eggcatch || run_status=$?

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
for path in /usr/lib/games/eggcatch /usr/share/games/eggcatch /usr/games/eggcatch /usr/share/doc/eggcatch; do
  [ ! -e "$path" ] || fail "$path left after purge"
done
echo "ok: purge left nothing of the package behind"
[ "$run_status" -eq 0 ] || fail "the installed package did not play (see above)"
echo "ok: the package installs, plays from another folder, and purges clean"

echo "== install into a temporary prefix"
bash "$root/tests/install/check_install.sh" "$build" --strict
