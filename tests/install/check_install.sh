#!/usr/bin/env bash
# Installs a built tree into a temporary prefix (with a space in its path)
# and checks it as a player's system would see it: every file in its place,
# the desktop entry valid, the man page rendering, the icons the right size,
# the launcher's options; then starts the installed `eggcatch` from another
# folder on a virtual display, presses Esc and expects the epilogue and exit
# status 0; the same with --hold (the desktop entry's way); then moves the
# whole prefix and starts it through a symbolic link; then, with a picture
# removed, expects exit status 2 passed on.
#   check_install.sh BUILD_DIR [--strict]
# Without --strict, a missing Xvfb or xdotool skips the test (exit 77, shown
# by CTest as skipped); tools/ci/stage-4-install.sh installs them and runs
# this with --strict, where every tool must be there.
set -euo pipefail

build="$(cd "$1" && pwd)"
strict=no
[ "${2:-}" = --strict ] && strict=yes
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
# The command's folder: games/ for a build configured for /usr or
# /usr/local, bin/ for any other prefix.
bindir="$(sed -n 's/^EGGCATCH_INSTALL_BIN_DIR:INTERNAL=//p' "$build/CMakeCache.txt")"
[ -n "$source_dir" ] && [ -n "$version" ] && [ -n "$bindir" ] \
  || { echo "FAIL: $build is not a configured build folder" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# Xvfb and xdotool are needed to play; desktop-file-validate and man to
# check the entry and the page (where they are absent, those checks are
# reported as not done, and --strict fails instead).
missing=()
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ "$strict" = yes ]; then
  for tool in desktop-file-validate man groff; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$strict" = yes ]; then
    echo "FAIL: missing tools: ${missing[*]}" >&2
    exit 1
  fi
  echo "SKIPPED: missing tools: ${missing[*]} (tools/ci/stage-4-install.sh installs them and runs this test)"
  exit 77
fi
not_done() { echo "NOT CHECKED: $* (tool missing)"; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/a prefix"
echo "== cmake --install $build --prefix \"$prefix\""
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
}

# --- files -------------------------------------------------------------------
[ -x "$prefix/$bindir/eggcatch" ] && ok "launcher $bindir/eggcatch is executable" || fail "$bindir/eggcatch missing or not executable"
program="$prefix/lib/games/eggcatch/eggcatch"
if [ -x "$program" ] && head -c 4 "$program" | grep -q $'^\x7fELF'; then
  ok "program lib/games/eggcatch/eggcatch is an executable ELF file"
else
  fail "lib/games/eggcatch/eggcatch missing, not executable or not a program"
fi
[ "$(ls "$prefix/$bindir")" = eggcatch ] \
  && ok "$bindir/ holds only the launcher" || fail "$bindir/ holds more than the launcher: $(ls "$prefix/$bindir" | tr '\n' ' ')"
other=bin; [ "$bindir" = bin ] && other=games
[ ! -e "$prefix/$other" ] && ok "no $other/" || fail "$other/ is there: $(ls "$prefix/$other" | tr '\n' ' ')"

data_files=(SVGA256.BGI backgrnd.bit wolf01.bit wolf02.bit arm01.bit arm02.bit arm03.bit arm04.bit
  egg01.bit egg02.bit egg03.bit egg04.bit breakegg.bit chicken.bit)
for name in "${data_files[@]}"; do
  if ! cmp -s "$source_dir/data/$name" "$prefix/share/games/eggcatch/$name"; then
    fail "share/games/eggcatch/$name missing or not the same as data/$name"
  fi
done
[ "$(ls "$prefix/share/games/eggcatch" | wc -l)" -eq ${#data_files[@]} ] \
  && ok "share/games/eggcatch holds the ${#data_files[@]} data files, each as in data/" \
  || fail "share/games/eggcatch holds: $(ls "$prefix/share/games/eggcatch" | tr '\n' ' ')"

# The documentation folder: the copyright file as in packaging/, and the
# changelog compressed, its newest entry this version.
doc="$prefix/share/doc/eggcatch"
cmp -s "$source_dir/packaging/copyright" "$doc/copyright" \
  && ok "share/doc/eggcatch/copyright is packaging/copyright" || fail "share/doc/eggcatch/copyright missing or changed"
if top="$(gzip -dc "$doc/changelog.gz" 2>/dev/null | head -n 1)" && [ -n "$top" ]; then
  case "$top" in
    "eggcatch ($version) "*) ok "changelog.gz begins with version $version" ;;
    *) fail "changelog.gz begins: $top" ;;
  esac
else
  fail "share/doc/eggcatch/changelog.gz missing or not gzip"
fi
[ "$(ls "$doc" | tr '\n' ' ')" = "changelog.gz copyright " ] \
  || fail "share/doc/eggcatch holds: $(ls "$doc" | tr '\n' ' ')"

desktop="$prefix/share/applications/eggcatch.desktop"
if [ -f "$desktop" ]; then
  if ! command -v desktop-file-validate >/dev/null; then
    not_done "desktop-file-validate"
  elif out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ]; then
    ok "desktop entry passes desktop-file-validate"
  else
    fail "desktop-file-validate: $out"
  fi
  for line in 'Terminal=true' 'Icon=eggcatch' 'Categories=Game;ArcadeGame;' 'Name[ru]=Яйцехват'; do
    grep -qxF -- "$line" "$desktop" || fail "desktop entry lacks the line $line"
  done
  exec_cmd="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  [ "$exec_cmd" = eggcatch ] && ok "desktop entry runs eggcatch" || fail "desktop entry runs '$exec_cmd', not eggcatch"
else
  fail "share/applications/eggcatch.desktop missing"
fi

# Icons: PNG files of the size their folder names; width and height are
# the big-endian numbers at bytes 16 and 20 of the IHDR chunk.
for size in 32 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/eggcatch.png"
  if [ ! -f "$icon" ]; then fail "icon ${size}x${size} missing"; continue; fi
  sig="$(od -An -tx1 -N8 "$icon" | tr -d ' \n')"
  w=$((16#$(od -An -tx1 -j16 -N4 "$icon" | tr -d ' \n')))
  h=$((16#$(od -An -tx1 -j20 -N4 "$icon" | tr -d ' \n')))
  if [ "$sig" = 89504e470d0a1a0a ] && [ "$w" -eq "$size" ] && [ "$h" -eq "$size" ]; then
    ok "icon ${size}x${size} is a ${w}x${h} PNG"
  else
    fail "icon ${size}x${size}: signature $sig, ${w}x${h}"
  fi
done

man_page="$prefix/share/man/man6/eggcatch.6.gz"
if [ -f "$man_page" ] && ! command -v man >/dev/null; then
  not_done "man -l"
elif [ -f "$man_page" ]; then
  if LC_ALL=C.UTF-8 MANWIDTH=80 man -l -P cat "$man_page" >"$tmp/man.txt" 2>"$tmp/man.err" \
     && [ ! -s "$tmp/man.err" ]; then
    missing_parts=""
    for part in NAME SYNOPSIS DESCRIPTION KEYS SETTINGS FILES 'EXIT STATUS' Home End PgUp PgDn Esc Alt+Enter \
        Pause --volume --keys eggcatch.ini; do
      grep -qF -- "$part" "$tmp/man.txt" || missing_parts+=" $part"
    done
    [ -z "$missing_parts" ] && ok "man page renders with man -l, all sections there" \
      || fail "rendered man page lacks:$missing_parts"
  else
    fail "man -l: $(cat "$tmp/man.err")"
  fi
  if command -v groff >/dev/null; then
    if warn="$(zcat "$man_page" | groff -k -man -Tutf8 -ww -z 2>&1)" && [ -z "$warn" ]; then
      ok "groff finds nothing to warn about"
    else
      fail "groff warnings: $warn"
    fi
  fi
else
  fail "share/man/man6/eggcatch.6.gz missing"
fi

# --- the launcher's own options ----------------------------------------------
out="$("$prefix/$bindir/eggcatch" --version)" && [ "$out" = "eggcatch $version" ] \
  && ok "eggcatch --version says: $out" || fail "eggcatch --version said: $out"
"$prefix/$bindir/eggcatch" --help | grep -q Alt+Enter && ok "eggcatch --help names the keys" || fail "eggcatch --help"
for option in --volume --mute --fullscreen --window --pause-on-focus-loss --keep-picture --speaker --keys --key --record --replay; do
  "$prefix/$bindir/eggcatch" --help | grep -q -- "$option" || fail "eggcatch --help lacks $option"
done
s=0; "$prefix/$bindir/eggcatch" --no-such-option 2>/dev/null || s=$?
[ "$s" -eq 64 ] && ok "an unknown option gives exit status 64" || fail "an unknown option gave exit status $s"

# --- playing -----------------------------------------------------------------
echo "== eggcatch from another folder, found on PATH, on a virtual display"
if PATH="$prefix/$bindir:$PATH" bash "$here/run_headless.sh" eggcatch; then
  ok "installed eggcatch: window, Esc, epilogue, exit status 0"
else
  fail "installed eggcatch run"
fi

echo "== eggcatch with the game's options, passed on by the launcher"
if PATH="$prefix/$bindir:$PATH" bash "$here/run_headless.sh" eggcatch --ideal --volume 50 --keys letters; then
  ok "eggcatch --ideal --volume 50 --keys letters: window, Esc, epilogue, exit status 0"
else
  fail "eggcatch with options"
fi

echo "== eggcatch --hold, as the desktop entry starts it, with no terminal to wait on"
# setsid: no controlling terminal, so the wait for Enter reads standard
# input, which is empty, and the game's status must still come through.
if PATH="$prefix/$bindir:$PATH" EXPECT_STDERR="Press Enter to close" \
   bash "$here/run_headless.sh" setsid eggcatch --hold; then
  ok "eggcatch --hold: window, Esc, epilogue, the prompt, exit status 0"
else
  fail "eggcatch --hold run"
fi

echo "== the prefix moved elsewhere, started through a symbolic link"
moved="$tmp/moved prefix"
mv "$prefix" "$moved"
mkdir "$tmp/links"
ln -s "$moved/$bindir/eggcatch" "$tmp/links/eggcatch"
if bash "$here/run_headless.sh" "$tmp/links/eggcatch"; then
  ok "moved prefix through a link: window, Esc, epilogue, exit status 0"
else
  fail "moved prefix through a link"
fi

echo "== a picture missing: the program's exit status 2 comes through"
rm "$moved/share/games/eggcatch/backgrnd.bit"
if bash "$here/run_headless.sh" --expect-exit 2 "$moved/$bindir/eggcatch"; then
  ok "missing backgrnd.bit gives exit status 2"
else
  fail "missing backgrnd.bit"
fi
if bash "$here/run_headless.sh" --expect-exit 2 setsid "$moved/$bindir/eggcatch" --hold; then
  ok "missing backgrnd.bit gives exit status 2 with --hold too"
else
  fail "missing backgrnd.bit with --hold"
fi

if [ "$failures" -ne 0 ]; then
  echo "check_install: $failures check(s) failed" >&2
  exit 1
fi
echo "check_install: all checks passed"
