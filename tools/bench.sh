#!/usr/bin/env bash
# Builds the game and its benchmark in Release in build-bench/ (installing
# what they need on Debian) and runs the benchmark, from any folder.  It ends
# with one line per figure, "name: value".  Arguments go to the benchmark
# (--only headless, paced, window or sound; --markdown FILE writes the
# figures as a Markdown page).  --markdown alone writes docs/benchmark.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
# The build, and for the program in a window: a virtual display, keys and a
# window manager for full screen; for its sound, a PulseAudio server and parec.
ensure_sets bench
configure_preset bench "$BUILD_BENCH"
cmake --build "$BUILD_BENCH" -j "$JOBS" --target eggcatch eggcatch-bench
args=()
while (($#)); do
  if [[ $1 == --markdown && ( $# -eq 1 || $2 == --* ) ]]; then
    args+=(--markdown "$eggcatch_root/docs/benchmark.md")
  elif [[ $1 == --markdown ]]; then
    # A file named relative to the folder the command is typed in.
    args+=(--markdown "$(realpath -m -- "$2")")
    shift
  else
    args+=("$1")
  fi
  shift
done
exec "$BUILD_BENCH/eggcatch-bench" "${args[@]}"
