#!/usr/bin/env bash
# Both programs under a memory limit: for each address-space limit (MB) the
# programs run with "ulimit -s 65536" and "ulimit -v", answer "uci" and
# "isready", search "go depth 6" four times with the thread count set to 4,
# 2, 1 and 4 before each search, and "quit"; tarnwick-classic runs once in a
# directory without learn.bin and once with one (read at start-up, written
# back at "quit"). One line per run: the exit code, the bestmoves answered,
# "ABORT" for a signal, an uncaught exception or a sanitizer report, and the
# last line on standard error. No limit may give ABORT; exit code 1 with one
# line (a table or thread the limit refuses) is a clean end.
#
#   benchmarks/memory_limit_sweep.sh BUILD_DIR [LIMIT_MB ...]
#
# BUILD_DIR holds tarnwick, tarnwick-classic and kpk.bin (build/release).
# Without limits: 90 to 300 MB in steps of 6 to 10 MB, 147 and 219 among them.
# Address-space use differs between builds; a sanitizer build reserves far
# more than any of these limits.
set -u
build=$(cd "$1" && pwd); shift
limits=("$@")
[ ${#limits[@]} -eq 0 ] && limits=(90 96 104 112 120 128 136 144 147 152 160 168 176 184 192 200 208 216 219 224 232 240 250 260 270 280 290 300)
work=$(mktemp -d)
cp "$build/kpk.bin" "$work/"
wait_bm() {  # waits (10 s at most) until $out holds $1 bestmoves
  for _ in $(seq 1 200); do
    [ "$(grep -c "^bestmove" "$out")" -ge "$1" ] && return
    sleep 0.05
  done
}
session() {  # $1: option name
  local opt=$1 n=0
  echo uci; echo isready
  for t in 4 2 1 4; do
    echo "setoption name $opt value $t"
    echo isready
    echo "position startpos moves e2e4"
    echo "go depth 6"
    n=$((n+1)); wait_bm $n
  done
  echo quit
}
run() {  # $1 label, $2 program, $3 option, $4 limit, $5 with learn.bin (0/1)
  local label=$1 prog=$2 opt=$3 lim=$4 learn=$5
  out=$work/out.$label.$lim; err=$work/err.$label.$lim
  rm -f "$work/learn.bin"
  [ "$learn" = 1 ] && head -c 524288 /dev/urandom > "$work/learn.bin"
  : > "$out"
  n=0
  ( cd "$work" && session "$opt" | ( ulimit -s 65536; ulimit -v $((lim*1024)); exec "$prog" ) > "$out" 2> "$err" )
  local rc=$?
  # rc of pipeline is the program's
  local bm; bm=$(grep -c '^bestmove' "$out")
  local last; last=$(tail -n1 "$err" | cut -c1-70)
  local verdict=ok
  if [ $rc -ge 128 ] || grep -q 'terminate called\|Sanitizer\|Segmentation' "$err"; then verdict=ABORT; fi
  local saved=""
  if [ "$learn" = 1 ]; then saved=" learn.bin=$(stat -c %s "$work/learn.bin" 2>/dev/null || echo missing)"; fi
  printf '%-8s %4s MB  exit %3d  bestmoves %d  %-5s%s  %s\n' "$label" "$lim" "$rc" "$bm" "$verdict" "$saved" "${last:+stderr: $last}"
}
for lim in "${limits[@]}"; do
  run tarnwick "$build/tarnwick" Threads "$lim" 0
  run classic "$build/tarnwick-classic" "Number of threads" "$lim" 0
  run classic+L "$build/tarnwick-classic" "Number of threads" "$lim" 1
done
rm -rf "$work"
