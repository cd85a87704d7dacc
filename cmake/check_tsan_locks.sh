#!/usr/bin/env bash
# Fails when a program built with ThreadSanitizer takes a lock, or waits on
# one, through a call that its ThreadSanitizer does not intercept: such a
# lock is invisible to it, and its unlock is then reported as the unlock of
# a mutex nobody held, which ends the program (a timed lock of the C++
# library, pthread_mutex_clocklock, is one with GCC 12).
# Usage: bash check_tsan_locks.sh NM PROGRAM
set -euo pipefail
nm="$1" program="$2"
runtime="$(ldd "$program" | sed -n 's/^[[:space:]]*libtsan[^ ]* => \([^ ]*\) .*/\1/p' | head -n 1)"
if [ -z "$runtime" ]; then
  echo "$(basename "$program") is not linked with ThreadSanitizer's runtime" >&2
  exit 1
fi
# The lock and wait calls the program takes from outside, by name.
used="$("$nm" -D --undefined-only "$program" | sed -n 's/^ *U \(pthread_\(mutex\|rwlock\|cond\|spin\|barrier\)_[a-z]*\).*/\1/p' | sort -u)"
seen="$("$nm" -D --defined-only "$runtime" | awk '{print $3}' | sort -u)"
bad=()
while IFS= read -r call; do
  [ -n "$call" ] || continue
  grep -qxF -e "$call" <<<"$seen" || bad+=("$call")
done <<<"$used"
if [ ${#bad[@]} -gt 0 ]; then
  echo "$(basename "$program") locks through calls that $(basename "$runtime") does not see:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "$(basename "$program"): $(wc -w <<<"$used") lock and wait calls, each seen by $(basename "$runtime")"
