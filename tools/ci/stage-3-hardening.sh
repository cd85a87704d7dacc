#!/usr/bin/env bash
# Hardening stage of CI: the libFuzzer targets (built with clang, run for a
# short while each from the committed seeds), and the threaded parts under
# ThreadSanitizer: the suites labelled "threads" (the SDL face's tests, the
# audio hand-over tests) and the real program end to end under Xvfb.
# Usage: bash stage-3-hardening.sh REPO_ROOT
# FUZZ_SECONDS sets the time of each fuzzer (default 40).
set -euo pipefail
source "$(cd "${1:?usage: stage-3-hardening.sh REPO_ROOT}" && pwd)/tools/ci/packages.sh"
root="$eggcatch_root"
ensure_sets test
jobs="$JOBS"
fuzz_seconds="${FUZZ_SECONDS:-40}"

echo "-- fuzzing (${fuzz_seconds} s a target)"
fuzz_build="$BUILD_FUZZ"
# The fuzzers are a project of their own (fuzz/), with its own preset.
cmake -S "$root/fuzz" --preset fuzz -B "$fuzz_build" >/dev/null
cmake --build "$fuzz_build" -j "$jobs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in bitfile keyboard driver_file; do
  mkdir -p "$work/$target"
  log="$work/$target.log"
  # New inputs go to the scratch folder; the committed seeds stay as they
  # are.  A crash, a sanitizer report, a leak or an input that runs over 10
  # seconds fails the stage, and its input is kept under build-fuzz.
  if ! (cd "$fuzz_build" && "./${target}_fuzzer" -max_total_time="$fuzz_seconds" -max_len=12000 \
        -timeout=10 -print_final_stats=1 "$work/$target" "$root/fuzz/corpus/$target") >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzzer $target failed; the input is in $fuzz_build"
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)"
  echo "$target: $runs executions, $cov, no crash"
done

echo "-- ThreadSanitizer"
tsan_build="$BUILD_TSAN"
configure_preset tsan "$tsan_build"
# The suites that start threads (label "threads": the SDL face's tests and
# the speaker stream's hand-over between the game's thread and the audio
# callback), then the real program end to end.
cmake --build "$tsan_build" -j "$jobs" --target eggcatch_audio_tests eggcatch_sdl_tests eggcatch \
  eggcatch_e2e_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$tsan_build" -L threads -j "$jobs" --output-on-failure
# The real program, its game thread, window and audio, under
# ThreadSanitizer, end to end under Xvfb.  (The plain build's end-to-end
# test runs with the main suite.)
if ! ctest --test-dir "$tsan_build" -N -L e2e | grep -q 'Total Tests: [1-9]'; then
  echo "the end-to-end test is not registered (is xvfb-run there?)"
  exit 1
fi
ctest --test-dir "$tsan_build" -L e2e --output-on-failure
