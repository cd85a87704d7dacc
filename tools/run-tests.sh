#!/usr/bin/env bash
# Builds everything and runs every test (installing what they need on
# Debian): the stages of tools/ci/stage-N-NAME.sh in their order, each in
# build folders of its own.  With names (run-tests.sh browser install), only
# those stages.  A stage that fails does not stop the others; at the end a
# summary gives each stage's result and time, and the exit status is 1 when
# any stage failed.  A stage that exits 77 was skipped (its line "SKIPPED:
# reason" goes into the summary).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
root="$eggcatch_root"

stages=()
for file in "$root"/tools/ci/stage-*.sh; do
  [ -e "$file" ] || continue
  name="$(basename "$file" .sh)"
  name="${name#stage-}"          # e.g. 1-suite
  if [ $# -gt 0 ]; then
    wanted=no
    for arg in "$@"; do
      [ "$arg" = "${name#*-}" ] || [ "$arg" = "$name" ] && wanted=yes
    done
    [ "$wanted" = yes ] || continue
  fi
  stages+=("$name")
done
if [ ${#stages[@]} -eq 0 ]; then
  echo "run-tests: no stage named: $*" >&2
  echo "the stages: $(cd "$root/tools/ci" && ls stage-*.sh | sed 's/^stage-[0-9]*-//; s/\.sh$//' | paste -sd ' ')" >&2
  exit 2
fi

# What the stages to run need, in one go; each stage also installs what it
# needs by itself.  A user who cannot become root gets every missing
# package named in one line for root to run, and no stage runs (the
# install stage, which such a user's run skips, is left out of the line).
needed=()
have_root=yes
root_command || have_root=no
for name in "${stages[@]}"; do
  [ "$have_root" = no ] && [ "${name#*-}" = install ] && continue
  mapfile -t -O "${#needed[@]}" needed < <(stage_packages "${name#*-}")
done
mapfile -t missing < <(missing_packages "${needed[@]}" | sort -u)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$have_root" = no ]; then
    echo "run-tests: these Debian packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root, or sudo that lets $(id -un) in; as root run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "run-tests: FAILED: packages missing; no stage ran" >&2
    exit 1
  fi
  ensure_packages "${missing[@]}" ||
    { echo "run-tests: FAILED: installing the packages the tests need" >&2; exit 1; }
fi

results=()
times=()
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
start_all=$SECONDS
for name in "${stages[@]}"; do
  echo
  echo "== stage $name"
  start=$SECONDS
  bash "$root/tools/ci/stage-$name.sh" "$root" </dev/null 2>&1 | tee "$logs/$name"
  status=${PIPESTATUS[0]}
  case "$status" in
    0) results+=(passed) ;;
    77) results+=("skipped: $(sed -n 's/^SKIPPED: //p' "$logs/$name" | tail -n 1)") ;;
    *) results+=("failed (exit status $status)") ;;
  esac
  times+=($((SECONDS - start)))
  echo "== stage $name: ${results[-1]}"
done

duration() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }
echo
echo "== summary"
passed=0 failed=() skipped=0
for i in "${!stages[@]}"; do
  printf '  %-14s %8s  %s\n' "${stages[$i]}" "$(duration "${times[$i]}")" "${results[$i]}"
  case "${results[$i]}" in
    passed) passed=$((passed + 1)) ;;
    skipped*) skipped=$((skipped + 1)) ;;
    *) failed+=("${stages[$i]}") ;;
  esac
done
printf '  %-14s %8s\n' total "$(duration $((SECONDS - start_all)))"
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-tests: FAILED: stage ${failed[*]}"
elif [ "$skipped" -gt 0 ]; then
  echo "run-tests: every stage that ran passed; $skipped skipped"
else
  echo "run-tests: all stages passed"
fi
echo "stages: $passed passed, ${#failed[@]} failed, $skipped skipped"
[ ${#failed[@]} -eq 0 ]
