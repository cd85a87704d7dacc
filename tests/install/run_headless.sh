#!/usr/bin/env bash
# Starts an installed eggcatch command the way a player would, but on a
# private virtual X display with no sound: in a fresh empty folder, waits for
# the game's window, presses Esc (again each second until the game ends), and
# checks that the epilogue came out on standard output as UTF-8 and that the
# exit status is 0.
#   run_headless.sh COMMAND [ARG...]
#   run_headless.sh --expect-exit N COMMAND [ARG...]
#       no keys; the command must end by itself with status N
# The environment variable EXPECT_STDERR, if set, is a text that standard
# error must hold.
# Needs Xvfb (package xvfb) and xdotool.  Exit 0 when all checks hold.
set -euo pipefail

expect=0
press_esc=yes
if [ "${1:-}" = --expect-exit ]; then
  expect="$2"
  press_esc=no
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [--expect-exit N] COMMAND [ARG...]" >&2; exit 2; }

fail() { echo "run_headless: FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (packages xvfb, xdotool)"
done

work="$(mktemp -d)"
# No settings of the developer's own: a settings folder that holds none.
export XDG_CONFIG_HOME="$work/config"
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY
export SDL_AUDIODRIVER=dummy

# Another folder than the data's, empty, as a player's home folder might be.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$@" </dev/null >"$work/stdout" 2>"$work/stderr") &
game_pid=$!

status=""
finish() {
  local s=0
  wait "$game_pid" || s=$?
  game_pid=""
  status="$s"
}

if [ "$press_esc" = yes ]; then
  # The display is this run's own, so its one visible window of the class
  # "eggcatch" is the game's (found this way even when the command runs the
  # game as a child).  Its name is UTF-8, which xdotool cannot read in the
  # C locale.
  window="$(timeout 30 xdotool search --sync --onlyvisible --class eggcatch 2>/dev/null | head -n 1)" || true
  if [ -z "$window" ]; then
    echo "--- stderr:"; cat "$work/stderr"
    fail "no window of the game appeared within 30 s"
  fi
  echo "run_headless: window $window on $DISPLAY; pressing Esc"
  for _ in $(seq 30); do
    kill -0 "$game_pid" 2>/dev/null || break
    xdotool mousemove --window "$window" 10 10 >/dev/null 2>&1 || true
    xdotool windowfocus "$window" >/dev/null 2>&1 || true
    xdotool key Escape >/dev/null 2>&1 || true
    sleep 1
  done
  if kill -0 "$game_pid" 2>/dev/null; then fail "the game did not end within 30 s of Esc"; fi
else
  for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then fail "the command did not end by itself within 30 s"; fi
fi
finish

echo "--- stdout:"; cat "$work/stdout"
if [ -s "$work/stderr" ]; then echo "--- stderr:"; cat "$work/stderr"; fi
[ "$status" = "$expect" ] || fail "exit status $status, expected $expect"

if [ -n "${EXPECT_STDERR:-}" ]; then
  grep -qF -- "$EXPECT_STDERR" "$work/stderr" || fail "standard error lacks: $EXPECT_STDERR"
fi
if [ "$expect" = 0 ]; then
  iconv -f UTF-8 -t UTF-8 "$work/stdout" >/dev/null 2>&1 || fail "the epilogue is not valid UTF-8"
  for line in 'Яйцехват!!!' 'Версия 1.0' 'Программировал и рисовал Серый Волк'; do
    grep -qF -- "$line" "$work/stdout" || fail "the epilogue lacks: $line"
  done
fi
echo "run_headless: ok (exit status $status)"
