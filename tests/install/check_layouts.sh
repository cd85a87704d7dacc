#!/usr/bin/env bash
# Install layouts of every kind: the source configured in a build folder of
# this test's own (a debug build of the program alone), then for each layout
# configured again with its install folders (CMAKE_INSTALL_BINDIR, _LIBDIR,
# _DATADIR; absolute or relative), installed into a fresh prefix, and the
# installed launcher started on a virtual display: it must find the
# program and the data (window, Esc, epilogue, exit status 0), and every
# file must be where its folder says.
#   check_layouts.sh BUILD_DIR [--strict]
# BUILD_DIR is a configured build folder (for the source folder and the
# generator).  Without --strict, a missing Xvfb or xdotool skips the test
# (exit 77).
set -euo pipefail

build="$(cd "$1" && pwd)"
strict=no
[ "${2:-}" = --strict ] && strict=yes
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")"
[ -n "$source_dir" ] || { echo "FAIL: $build is not a configured build folder" >&2; exit 1; }
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    [ "$strict" = yes ] && { echo "FAIL: $tool is missing" >&2; exit 1; }
    echo "SKIPPED: $tool is missing"
    exit 77
  fi
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
own="$tmp/build"
echo "== configuring and building the program in $own"
cmake -S "$source_dir" -B "$own" -G "$generator" -DCMAKE_BUILD_TYPE=Debug -DEGGCATCH_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$tmp/configured" >"$tmp/configure.log" 2>&1 \
  || { cat "$tmp/configure.log" >&2; echo "FAIL: configure" >&2; exit 1; }
# What the install takes from the build: the program, the man page, the
# changelog and the icons.
targets=(eggcatch eggcatch_manpage eggcatch_changelog)
grep -q "eggcatch_icons" "$own/CMakeFiles/TargetDirectories.txt" 2>/dev/null && targets+=(eggcatch_icons)
cmake --build "$own" -j "${EGGCATCH_JOBS:-4}" --target "${targets[@]}" >"$tmp/build.log" 2>&1 \
  || { tail -n 30 "$tmp/build.log" >&2; echo "FAIL: build" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# Each layout: its name, the -D settings (with @ for the layout's own
# scratch folder), and where the launcher, the program and a data file must
# land (relative ones under the prefix, @ as before).
layouts=(
  "absolute datadir|-DCMAKE_INSTALL_DATADIR=@/elsewhere/share|bin/eggcatch|lib/games/eggcatch/eggcatch|@/elsewhere/share/games/eggcatch/SVGA256.BGI"
  "absolute bindir|-DCMAKE_INSTALL_BINDIR=@/commands|@/commands/eggcatch|lib/games/eggcatch/eggcatch|share/games/eggcatch/SVGA256.BGI"
  "absolute libdir|-DCMAKE_INSTALL_LIBDIR=@/private|bin/eggcatch|@/private/games/eggcatch/eggcatch|share/games/eggcatch/SVGA256.BGI"
  "all three absolute|-DCMAKE_INSTALL_BINDIR=@/b -DCMAKE_INSTALL_LIBDIR=@/l -DCMAKE_INSTALL_DATADIR=@/d|@/b/eggcatch|@/l/games/eggcatch/eggcatch|@/d/games/eggcatch/SVGA256.BGI"
  "relative folders of other names|-DCMAKE_INSTALL_BINDIR=commands -DCMAKE_INSTALL_DATADIR=data/files|commands/eggcatch|lib/games/eggcatch/eggcatch|data/files/games/eggcatch/SVGA256.BGI"
)
n=0
for layout in "${layouts[@]}"; do
  IFS='|' read -r name settings launcher program datum <<<"$layout"
  n=$((n + 1))
  scratch="$tmp/layout $n"
  prefix="$scratch/prefix"
  mkdir -p "$scratch"
  place() { case "$1" in @*) echo "$scratch${1#@}" ;; *) echo "$prefix/$1" ;; esac; }
  echo "== $name: ${settings//@/$scratch}"
  args=()
  for setting in $settings; do args+=("${setting//@/$scratch}"); done
  # The defaults again first, so that one layout's folders do not stay in
  # the cache for the next.
  if ! cmake "$own" -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_INSTALL_DATADIR=share "${args[@]}" >"$scratch/configure.log" 2>&1; then
    fail "$name: configure: $(tail -n 5 "$scratch/configure.log")"
    continue
  fi
  if ! cmake --install "$own" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    fail "$name: install: $(tail -n 5 "$scratch/install.log")"
    continue
  fi
  for file in "$launcher" "$program" "$datum"; do
    [ -e "$(place "$file")" ] || fail "$name: $(place "$file") is missing"
  done
  if (cd "$tmp" && bash "$here/run_headless.sh" "$(place "$launcher")") >"$scratch/run.log" 2>&1; then
    ok "$name: the launcher finds the program and the data (window, Esc, epilogue, exit status 0)"
  else
    fail "$name: the launcher: $(tail -n 5 "$scratch/run.log")"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "check_layouts: $failures check(s) failed" >&2
  exit 1
fi
echo "check_layouts: all layouts passed"
