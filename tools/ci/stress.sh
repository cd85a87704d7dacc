#!/usr/bin/env bash
# The test command on a busy 2-core machine: runs tools/run-tests.sh pinned
# to two processors (taskset) beside a competing load on the same two, one
# busy loop on each at the tests' own priority (the same nice value), and
# reports the command's summary, its time, the load average and the loops'
# share of the processors.  Not part of CI; run it before calling the tests
# robust under load.
#
#   bash tools/ci/stress.sh [--cores LIST] [STAGE...]
#
# --cores takes taskset's list form (default 0,1, or STRESS_CORES); the
# stages are run-tests.sh's (all by default).  The parallel jobs are the
# pinned processors' number, as on a 2-core machine, unless EGGCATCH_JOBS
# says otherwise.  Exit status: the test command's.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cores="${STRESS_CORES:-0,1}"
stages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="${2:?--cores needs a list such as 2,3}"; shift 2 ;;
    --cores=*) cores="${1#--cores=}"; shift ;;
    -*) echo "stress: unknown option $1" >&2; exit 2 ;;
    *) stages+=("$1"); shift ;;
  esac
done
command -v taskset >/dev/null || { echo "stress: needs taskset (util-linux)" >&2; exit 2; }

# The processors of the list, one a line (taskset accepts 0-1 and 0,1).
cpu_list=()
IFS=, read -ra parts <<<"$cores"
for part in "${parts[@]}"; do
  if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
    for ((c = BASH_REMATCH[1]; c <= BASH_REMATCH[2]; c++)); do cpu_list+=("$c"); done
  elif [[ "$part" =~ ^[0-9]+$ ]]; then
    cpu_list+=("$part")
  else
    echo "stress: not a processor list: $cores" >&2
    exit 2
  fi
done
taskset -c "$cores" true || { echo "stress: cannot pin to processors $cores" >&2; exit 2; }

# The competing load: a shell busy loop on each processor, at this shell's
# priority (which the tests inherit).
loops=()
stop_loops() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
for c in "${cpu_list[@]}"; do
  taskset -c "$c" bash -c 'while :; do :; done' &
  loops+=("$!")
done

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz="$(getconf CLK_TCK)"
echo "stress: the test command on processors $cores (nice $(nice)), beside ${#loops[@]} busy loops" \
  "(pids ${loops[*]}) on the same processors at the same priority"
echo "stress: started $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
start=$SECONDS
export EGGCATCH_JOBS="${EGGCATCH_JOBS:-${#cpu_list[@]}}"
taskset -c "$cores" bash "$root/tools/run-tests.sh" "${stages[@]}"
status=$?
elapsed=$((SECONDS - start))
busy=0
for pid in "${loops[@]}"; do busy=$((busy + $(ticks "$pid"))); done
echo
echo "stress: ended $(date -u '+%Y-%m-%d %H:%M:%S UTC') after $((elapsed / 60))m $(printf '%02d' $((elapsed % 60)))s," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$elapsed" -gt 0 ]; then
  echo "stress: the busy loops had $((100 * busy / hz / elapsed))% of one processor between them" \
    "(of $((100 * ${#cpu_list[@]}))% the pinned processors give)"
fi
if [ "$status" -eq 0 ]; then
  echo "stress: PASSED on processors $cores beside ${#loops[@]} busy loops"
else
  echo "stress: FAILED (exit status $status) on processors $cores beside ${#loops[@]} busy loops"
fi
exit "$status"
