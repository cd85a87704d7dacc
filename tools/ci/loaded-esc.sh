#!/usr/bin/env bash
# Games ended by Esc on an overloaded machine: the real program under a
# private Xvfb, Esc sent by xdotool once its window shows, while two busy
# loops per core (of the cores it may use) keep every core taken.  Every
# game must exit 0 with nothing from X on its standard error.  Not part of
# the test command: it takes minutes and loads the whole machine.
#
# Usage: tools/ci/loaded-esc.sh [GAMES] [CPUS]
#   GAMES  how many games (200)
#   CPUS   a taskset list of cores for the game, Xvfb and the loops
#          ("0,1"); empty or "all": every core
# EGGCATCH_PROGRAM names the program (build-test/eggcatch), EGGCATCH_AUDIO
# SDL's sound driver for it ("dummy"; "disk" records to a scratch file,
# and SDL's lines announcing that is not counted), EGGCATCH_ESC_AFTER the
# seconds from the window's showing to Esc (2.5: the start screen stands),
# and EGGCATCH_X_LOAD (1) whether the display server is kept busy too, with
# screenshots of the whole screen one after another (as the end-to-end
# tests take them): a server slow to take requests is what lets a wake-up
# sent to the window arrive after the window's end.
# Prints one line per failed game and the count at the end; exit status 1
# when any game failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
games="${1:-200}"
cpus="${2:-all}"
program="${EGGCATCH_PROGRAM:-$root/build-test/eggcatch}"
[ -x "$program" ] || { echo "loaded-esc: no program at $program" >&2; exit 2; }
for tool in Xvfb xdotool taskset; do
  command -v "$tool" >/dev/null || { echo "loaded-esc: needs $tool" >&2; exit 2; }
done

if [ "$cpus" = all ] || [ -z "$cpus" ]; then
  pin=()
  cores=$(nproc)
else
  pin=(taskset -c "$cpus")
  cores=$(taskset -c "$cpus" nproc)
fi

scratch="$(mktemp -d)"
loops=()
xvfb=
cleanup() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The game's folder: a copy of its data, so that nothing it writes lands in
# the source tree.
cp -r "$root/data" "$scratch/game"

"${pin[@]}" Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  9>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "loaded-esc: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n 1 "$scratch/display")"
unset WAYLAND_DISPLAY

if [ "${EGGCATCH_X_LOAD:-1}" = 1 ]; then
  "${pin[@]}" bash -c 'while :; do xwd -root -silent >/dev/null 2>&1; done' &
  loops+=($!)
fi
for _ in $(seq $((2 * cores))); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "loaded-esc: $games games on $DISPLAY, cores ${cpus}, ${#loops[@]} busy loops"

failed=0
for game in $(seq "$games"); do
  (cd "$scratch/game" && exec env SDL_AUDIODRIVER="${EGGCATCH_AUDIO:-dummy}" \
     SDL_DISKAUDIOFILE="$scratch/audio.raw" "${pin[@]}" "$program" \
     >"$scratch/out" 2>"$scratch/err") &
  pid=$!
  window=
  for _ in $(seq 600); do
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null
    sleep "${EGGCATCH_ESC_AFTER:-2.5}"
    xdotool key Escape 2>/dev/null
  fi
  status=
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    status=hung
  fi
  wait "$pid"
  code=$?
  [ -n "$status" ] || status=$code
  grep -v -e "^CRITICAL: You are using the SDL disk i/o audio driver" \
    -e "^CRITICAL:  Writing to file \[$scratch/audio.raw\]" "$scratch/err" >"$scratch/said"
  if [ "$status" != 0 ] || [ -s "$scratch/said" ] || [ -z "$window" ]; then
    failed=$((failed + 1))
    [ -n "$window" ] || status="$status (no window)"
    echo "game $game: exit $status: $(head -c 300 "$scratch/said" | tr '\n' ' ')"
  fi
done
echo "loaded-esc: $failed of $games games failed"
[ "$failed" -eq 0 ]
