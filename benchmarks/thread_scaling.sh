#!/usr/bin/env bash
# Speed-up of the parallel search at a thread count: each round searches
# search_bench's positions to DEPTH on one thread and then on THREADS, and the
# node rate and time to depth of the two runs give that round's speed-ups.
# The medians are printed, and the rounds' figures. Taking the ratio round by
# round cancels a change of the machine's speed between rounds; the searches
# at several threads differ from run to run, so take five rounds or more.
#
#   benchmarks/thread_scaling.sh ROUNDS DEPTH THREADS SEARCH_BENCH ["option name=value" ...]
#
# Measure on an otherwise idle machine and give its number of cores. Short
# searches leave helpers waiting for a node deep enough to split: pick a depth
# at which a search at THREADS takes a second or more per position (16 for
# eight threads on a recent processor).
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 ROUNDS DEPTH THREADS SEARCH_BENCH [\"option name=value\" ...]" >&2
  exit 1
fi
rounds=$1 depth=$2 threads=$3 bench=$4
shift 4

median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Prints "<nodes per second> <time to depth in ms>" of one run.
run() {
  local line
  line=$("$bench" "$1" "$depth" "${@:2}" | grep "^threads $1 depth")
  sed -E 's/.*time to depth ([0-9]+) ms, ([0-9]+) nodes\/s.*/\2 \1/' <<<"$line"
}

rates="" times=""
for ((round = 1; round <= rounds; round++)); do
  read -r nps1 ms1 < <(run 1 "$@")
  read -r npsN msN < <(run "$threads" "$@")
  rate=$(awk -v a="$npsN" -v b="$nps1" 'BEGIN { printf "%.2f", a / b }')
  time=$(awk -v a="$ms1" -v b="$msN" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
  printf 'round %d: 1 thread %d nodes/s %d ms, %d threads %d nodes/s %d ms: node rate %sx, time to depth %sx\n' \
    "$round" "$nps1" "$ms1" "$threads" "$npsN" "$msN" "$rate" "$time"
  rates+="$rate " times+="$time "
done
printf '%d threads, depth %d: median node rate %sx, median time to depth %sx one thread\n' \
  "$threads" "$depth" "$(median <<<"$rates")" "$(median <<<"$times")"
