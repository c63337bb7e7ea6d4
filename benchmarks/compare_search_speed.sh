#!/usr/bin/env bash
# Nodes per second of two or more search_bench programs (or classic_search_bench
# programs), side by side on one machine: "signature" (one thread, fixed
# depth) runs ROUNDS times
# for each program in turn, and the medians are printed, with each program's
# median speed relative to the first one, taken round by round (so that a
# change of the machine's load between rounds cancels out).
#
#   benchmarks/compare_search_speed.sh ROUNDS OLD_SEARCH_BENCH NEW_SEARCH_BENCH...
#
# On a busy machine, running it as root under "chrt -f 50 taskset -c 2" keeps
# other programs off the measuring core.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 ROUNDS SEARCH_BENCH..." >&2
  exit 1
fi
rounds=$1
shift

median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A speeds ratios
for ((round = 0; round < rounds; round++)); do
  first=""
  for bench in "$@"; do
    # "threads 1 depth D: nodes N, time to depth T ms, ..." from search_bench,
    # "threads 1, depth D: nodes N, time T ms, ..." from classic_search_bench.
    # Run from its own directory: classic_search_bench reads kpk.bin there.
    line=$(cd "$(dirname "$bench")" && "./$(basename "$bench")" signature | grep -E '^threads 1,? depth')
    nodes=$(sed -E 's/.*: nodes ([0-9]+),.*/\1/' <<<"$line")
    ms=$(sed -E 's/.*time (to depth )?([0-9]+) ms.*/\2/' <<<"$line")
    nps=$((nodes * 1000 / (ms > 0 ? ms : 1)))
    first=${first:-$nps}
    speeds[$bench]+="$nps "
    ratios[$bench]+="$(awk -v a="$nps" -v b="$first" 'BEGIN { printf "%.3f", a / b }') "
  done
done

for bench in "$@"; do
  printf '%s: median %s nodes/s, median ratio to the first %s (rounds: %s)\n' "$bench" \
    "$(median <<<"${speeds[$bench]}")" "$(median <<<"${ratios[$bench]}")" "${ratios[$bench]% }"
done
