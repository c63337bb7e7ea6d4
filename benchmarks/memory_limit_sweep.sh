#!/usr/bin/env bash
# Both programs under address-space limits ("ulimit -v"). A sound run ends
# with exit code 0 and a "readyok" for every "isready", or with exit code 1
# after exactly one line on standard error naming what could not be had (a
# table, a thread). Anything else fails: a signal, "terminate called", a
# sanitizer report, exit code 1 with no line or several, exit code 0 with an
# "isready" unanswered, a run still going after two minutes.
#
#   benchmarks/memory_limit_sweep.sh BUILD_DIR [startup|lines|searches|all] [LIMIT_MB ...]
#
# BUILD_DIR holds tarnwick, tarnwick-classic and kpk.bin (build/release).
# Modes (all of them when none is named):
#   startup   "isready" and "quit", once with the caller's stack limit and once
#             with "ulimit -s 65536", from the lowest limit at which the
#             dynamic loader can map the program and its libraries (found
#             first, in 1 MB steps from 8 MB, and printed) to 300 MB in 1 MB
#             steps. Below that limit the kernel or the loader gives up before
#             the program runs.
#   lines     "uci", "isready", one long line, "isready", "quit", the caller's
#             stack limit, 100 to 300 MB in steps of 512 KB. The long line is
#             1 MB (1048576 characters) or 10 MB of: an unknown command ("a"
#             repeated), "position fen" with one long token, "setoption name"
#             with a long name and "value 1", "setoption name Book File value"
#             with a long file name, "position startpos moves" with knight
#             moves back and forth (g1f3 g8f6 f3g1 f6g8, about 210,000 and
#             2,100,000 plies).
#   searches  with "ulimit -s 65536": "uci", "isready", then four times the
#             thread count set to 4, 2, 1 and 4, "isready" and "go depth 6"
#             from 1.e4, and "quit"; 90 to 300 MB in steps of 6 to 10 MB, 147
#             and 219 among them. A "go" must be answered with a bestmove.
#             tarnwick-classic runs once without learn.bin and once with one
#             (read at start-up, written back at "quit").
# LIMIT_MB (whole or decimal MB) replace the limits of the modes run; limits
# alone, without a mode, run the searches as before the modes were added.
# Each run has its own directory holding kpk.bin only (no learn.bin unless
# the run gives it one). Runs go in parallel, as many at a time as JOBS in
# the environment says (default: the number of cores).
#
# Printed per program and stack setting (startup), line kind and size (lines)
# or program (searches): the number of runs and failures, the limits at which
# each outcome came ("ok", "exit1", or a failure: ABORT, UNANSWERED,
# NOBESTMOVE, TIMEOUT) as ranges in MB (a range joins limits next to each
# other among those tried), each exit-code-1 message and each "info string"
# line once with the limits at which it came, and every failed run in full
# with its directory, which is then kept; then the time the mode took. The
# last line counts the runs and the failures; the exit code is 1 when a run
# failed, 2 for a wrong command line.
#
# Address-space use differs between builds; a sanitizer build reserves far
# more than any of these limits.

# The functions of a run are called through xargs.
# shellcheck disable=SC2317
set -u

usage() {
  echo "usage: $0 BUILD_DIR [startup|lines|searches|all] [LIMIT_MB ...]" >&2
  exit 2
}
if [ $# -lt 1 ] || [ ! -d "$1" ]; then usage; fi
build=$(cd "$1" && pwd); shift
mode=all
case ${1-} in
  startup|lines|searches|all) mode=$1; shift ;;
  '') ;;
  *) mode=searches ;;
esac
given_kb=()
for mb in "$@"; do
  [[ $mb =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
  given_kb+=("$(awk -v m="$mb" 'BEGIN { printf "%d", m * 1024 }')")
done
for f in tarnwick tarnwick-classic kpk.bin; do
  [ -f "$build/$f" ] || { echo "$build/$f is missing" >&2; exit 2; }
done
jobs=${JOBS:-$(nproc)}
timeout_s=120
default_stack=$(ulimit -s)
work=$(mktemp -d)
mkdir -p "$work/run" "$work/res"
cp "$build/kpk.bin" "$work/"
export build work timeout_s

# Starting a process is slow on some machines (tens of ms), so a run starts
# only the program, timeout and, for the long lines, cut; its output is read
# with the shell's own commands.
wait_bm() {  # waits (10 s at most) until $out holds $1 bestmoves or the program ended
  local p
  for _ in $(seq 1 200); do
    [ "$(grep -c "^bestmove" "$out")" -ge "$1" ] && return
    [ -s pid ] && read -r p < pid && ! kill -0 "$p" 2> /dev/null && return
    sleep 0.05
  done
}
session() {  # the searches' input; $1: the option setting the thread count
  local opt=$1 n=0
  echo uci; echo isready
  for t in 4 2 1 4; do
    echo "setoption name $opt value $t"
    echo isready
    echo "position startpos moves e2e4"
    echo "go depth 6"
    n=$((n+1)); wait_bm "$n"
  done
  echo quit
}
limited() {  # STACK_KB|default LIMIT_KB PROGRAM: execs PROGRAM under the limits and
  # a time limit, its process id in the file "pid"; call it in a subshell
  if [ "$1" != default ]; then ulimit -s "$1" || exit 125; fi
  ulimit -v "$2" || exit 125
  echo "$BASHPID" > pid
  exec timeout -k 10 "$timeout_s" "$3"
}
# One run: G I PROGRAM STACK INPUT LIMIT_KB, with PROGRAM tarnwick, classic or
# classic-learn, STACK a size in KB or "default", INPUT "startup", "searches"
# or the name of a line file in $work. It runs in $work/run/G.I. Its result
# goes to $work/res/G/I: the limit and the verdict, then "E" the exit-code-1
# message, "I" the info strings, "N" other notes, "D" the details of a failed
# run. The directory of a sound run is added to $sound.
one_run() {
  local g=$1 i=$2 who=$3 stack=$4 input=$5 kb=$6
  local prog=$build/tarnwick-classic dir=$work/run/$g.$i res=$work/res/$g/$i
  [ "$who" = tarnwick ] && prog=$build/tarnwick
  cd "$dir" || return
  local out=$dir/out err=$dir/err rc sent=2 opt
  case $input in
    searches)
      opt="Number of threads"
      [ "$who" = tarnwick ] && opt=Threads
      [ "$who" = classic-learn ] && head -c 524288 /dev/urandom > learn.bin
      : > "$out"
      { session "$opt" | limited "$stack" "$kb" "$prog" > "$out" 2> "$err"; rc=${PIPESTATUS[1]}; } 2> /dev/null
      sent=5 ;;
    startup)
      { (limited "$stack" "$kb" "$prog") < "$work/startup" > "$out" 2> "$err"; rc=$?; } 2> /dev/null
      sent=1 ;;
    *)
      # Lines are cut short: tarnwick repeats an unknown command in its answer.
      { limited "$stack" "$kb" "$prog" < "$work/$input" 2> "$err" | cut -c1-300 > "$out"; rc=${PIPESTATUS[0]}; } 2> /dev/null ;;
  esac
  local -a o e
  local -A info=()
  local line ready=0 bm=0 crash=0 v
  mapfile -t o < "$out"
  mapfile -t e < "$err"
  for line in "${o[@]}"; do
    case $line in
      readyok*) ready=$((ready+1)) ;;
      bestmove*) bm=$((bm+1)) ;;
      "info string "*) info[${line:12:140}]=1 ;;
    esac
  done
  for line in "${e[@]}"; do
    case $line in *"terminate called"*|*Sanitizer*|*Segmentation*|*"runtime error"*) crash=1 ;; esac
  done
  if [ "$rc" -eq 124 ]; then v=TIMEOUT
  elif [ "$rc" -ge 128 ] || [ "$crash" = 1 ]; then v=ABORT
  elif [ "$rc" -eq 0 ]; then
    if [ "$ready" -ne "$sent" ]; then v=UNANSWERED
    elif [ "$input" = searches ] && [ "$bm" -ne 4 ]; then v=NOBESTMOVE
    else v=ok
    fi
  elif [ "$rc" -eq 1 ] && [ "${#e[@]}" -eq 1 ]; then v=exit1
  else v=ABORT
  fi
  {
    echo "$kb $v"
    [ "$v" = exit1 ] && echo "E ${e[0]:0:150}"
    if [ "$rc" -eq 0 ]; then
      for line in "${e[@]:0:3}"; do [ -n "$line" ] && echo "N stderr: ${line:0:150}"; done
    fi
    for line in "${!info[@]}"; do echo "I $line"; done
    if [ "$input" = searches ] && [ "$who" != tarnwick ]; then
      echo "N learn.bin after the run: $(stat -c "%s bytes" learn.bin 2> /dev/null || echo missing)"
    fi
    if [ "$v" != ok ] && [ "$v" != exit1 ]; then
      echo "D FAILED at $(awk -v k="$kb" 'BEGIN { printf "%g", k / 1024 }') MB: $v, exit code $rc, readyok $ready of $sent, bestmove $bm; $dir"
      for line in "${e[@]:0:5}"; do echo "D     stderr: ${line:0:200}"; done
      local -a last=()
      for line in "${o[@]}"; do [[ $line == option* ]] || last+=("$line"); done
      for line in "${last[@]: -5}"; do echo "D     stdout: ${line:0:200}"; done
    fi
  } > "$res"
  if [ "$v" = ok ] || [ "$v" = exit1 ]; then sound+=("$dir"); fi
}
one_runs() {  # the runs on the command line, six words each
  local -a sound=()
  while [ $# -ge 6 ]; do one_run "${@:1:6}"; shift 6; done
  cd "$work" || return
  if [ ${#sound[@]} -gt 0 ]; then rm -rf "${sound[@]}"; fi
}
export -f wait_bm session limited one_run one_runs

# Prints a group's summary from its results, in the order of the limits.
summary() {  # G
  awk '
    function mb(kb) { return sprintf("%g", kb / 1024) }
    function span(a, b) { return a == b ? mb(a) : mb(a) "-" mb(b) }
    function add(key) {
      if (key in inrun) return
      inrun[key] = 1
      if (!(key in last)) { order[++nk] = key; ranges[key] = "" }
      else if (last[key] == n - 1) { hi[key] = lim; last[key] = n; return }
      else ranges[key] = ranges[key] span(lo[key], hi[key]) ", "
      lo[key] = lim; hi[key] = lim; last[key] = n
    }
    function at(key) { return ranges[key] span(lo[key], hi[key]) " MB" }
    FNR == 1 {
      n++; lim = $1; delete inrun
      if ($2 != "ok" && $2 != "exit1") failed++
      add("V " $2); next
    }
    /^[EIN] / { add($0); next }
    /^D / { detail[++nd] = substr($0, 3) }
    END {
      printf "%d runs, %d failed\n", n, failed
      for (k = 1; k <= nk; k++) if (order[k] ~ /^V /) printf "  %-11s %s\n", substr(order[k], 3), at(order[k])
      for (k = 1; k <= nk; k++) if (order[k] ~ /^E /) printf "  exit 1 with \"%s\" at %s\n", substr(order[k], 3), at(order[k])
      for (k = 1; k <= nk; k++) if (order[k] ~ /^I /) printf "  info string \"%s\" at %s\n", substr(order[k], 3), at(order[k])
      for (k = 1; k <= nk; k++) if (order[k] ~ /^N /) printf "  %s at %s\n", substr(order[k], 3), at(order[k])
      for (k = 1; k <= nd; k++) print "  " detail[k]
    }' "$work/res/$1"/*
}

groups=0 names=() queued=()
group() {  # NAME: starts a group of runs
  groups=$((groups+1)); names[groups]=$1 queued[groups]=0
  mkdir -p "$work/res/$groups"
}
add_runs() {  # PROGRAM STACK INPUT LIMIT_KB...: queues runs of the last group
  local who=$1 stack=$2 input=$3 kb i=0 id; shift 3
  local -a dirs=()
  for kb in "$@"; do
    i=$((i+1)); printf -v id '%06d' "$i"
    dirs+=("$work/run/$groups.$id")
    echo "$groups $id $who $stack $input $kb" >> "$work/queue"
  done
  queued[groups]=$i
  mkdir "${dirs[@]}" && tee "${dirs[@]/%//kpk.bin}" < "$work/kpk.bin" > /dev/null
}
run_queue() {  # FIRST_GROUP: runs the queued runs and prints the summaries of
  # the groups from FIRST_GROUP on
  local first=$1 start=$SECONDS g n
  : >> "$work/queue"
  xargs -P "$jobs" -L 10 bash -c 'one_runs "$@"' one_runs < "$work/queue"
  rm -f "$work/queue"
  for ((g = first; g <= groups; g++)); do
    printf '%s: ' "${names[g]}"
    summary "$g"
    n=$(find "$work/res/$g" -type f | wc -l)
    [ "$n" -eq "${queued[g]}" ] || echo "  FAILED: $((queued[g] - n)) runs left no result"
  done
  echo "($((SECONDS - start)) s)"
  echo
}

kb_range() {  # FROM_KB TO_KB STEP_KB: the limits, TO_KB last even off the step
  seq "$1" "$3" "$2"
  [ $(( ($2 - $1) % $3 )) -eq 0 ] || echo "$2"
}

startup_mode() {
  echo "== startup: \"isready\", \"quit\"; default stack limit $default_stack KB, then 65536 KB"
  printf 'isready\nquit\n' > "$work/startup"
  local first=$((groups+1)) who prog stack low mb lims kb what
  for who in tarnwick classic; do
    prog=$build/tarnwick-classic
    [ "$who" = tarnwick ] && prog=$build/tarnwick
    for stack in default 65536; do
      low=
      for ((mb = 8; mb <= 300; mb++)); do
        if ( [ "$stack" = default ] || ulimit -s "$stack"; ulimit -v $((mb*1024)); LD_TRACE_LOADED_OBJECTS=1 "$prog" > /dev/null 2>&1 ) 2> /dev/null; then
          low=$mb; break
        fi
      done
      what="stack limit $stack KB"
      [ "$stack" = default ] && what="default stack limit ($default_stack KB)"
      if [ -z "$low" ]; then
        echo "${prog##*/}, $what: the loader cannot map it below 300 MB; no runs"
        continue
      fi
      echo "${prog##*/}, $what: the loader maps it from $low MB"
      lims=()
      if [ ${#given_kb[@]} -eq 0 ]; then
        mapfile -t lims < <(kb_range $((low*1024)) $((300*1024)) 1024)
      else
        for kb in "${given_kb[@]}"; do
          if [ "$kb" -ge $((low*1024)) ]; then lims+=("$kb"); else echo "  ($(awk -v k="$kb" 'BEGIN { printf "%g", k / 1024 }') MB skipped: below $low MB)"; fi
        done
      fi
      [ ${#lims[@]} -gt 0 ] || continue
      group "${prog##*/} startup, $what"
      add_runs "$who" "$stack" startup "${lims[@]}"
    done
  done
  run_queue "$first"
}

line_file() {  # NAME MB KIND: writes the session with a long line of KIND
  local size=$(($2 * 1048576)) pre="" post=""
  case $3 in
    fen) pre="position fen " ;;
    optname) pre="setoption name " post=" value 1" ;;
    bookfile) pre="setoption name Book File value " ;;
    moves) pre="position startpos moves " ;;
  esac
  {
    printf 'uci\nisready\n%s' "$pre"
    if [ "$3" = moves ]; then
      yes 'g1f3 g8f6 f3g1 f6g8' | tr '\n' ' ' | head -c $(( (size - ${#pre} + 1) / 5 * 5 - 1 ))
    else
      head -c $((size - ${#pre} - ${#post})) /dev/zero | tr '\0' a
    fi
    printf '%s\nisready\nquit\n' "$post"
  } > "$work/$1"
}

lines_mode() {
  echo "== lines: \"uci\", \"isready\", a long line, \"isready\", \"quit\"; default stack limit $default_stack KB"
  local first=$((groups+1)) who prog kind size lims
  if [ ${#given_kb[@]} -eq 0 ]; then
    mapfile -t lims < <(kb_range $((100*1024)) $((300*1024)) 512)
  else
    lims=("${given_kb[@]}")
  fi
  declare -A what=([unknown]="unknown command" [fen]="position fen" [optname]="setoption name"
                   [bookfile]="setoption name Book File value" [moves]="position startpos moves")
  for kind in unknown fen optname bookfile moves; do
    for size in 1 10; do line_file "line-$kind-$size" "$size" "$kind"; done
  done
  for who in tarnwick classic; do
    prog=tarnwick-classic
    [ "$who" = tarnwick ] && prog=tarnwick
    for kind in unknown fen optname bookfile moves; do
      for size in 1 10; do
        group "$prog, $size MB line, ${what[$kind]}"
        add_runs "$who" default "line-$kind-$size" "${lims[@]}"
      done
    done
  done
  run_queue "$first"
}

searches_mode() {
  echo "== searches: thread count 4, 2, 1, 4, \"go depth 6\" after each; stack limit 65536 KB"
  local first=$((groups+1)) lims mb
  if [ ${#given_kb[@]} -eq 0 ]; then
    lims=()
    for mb in 90 96 104 112 120 128 136 144 147 152 160 168 176 184 192 200 208 216 219 224 232 240 250 260 270 280 290 300; do
      lims+=($((mb*1024)))
    done
  else
    lims=("${given_kb[@]}")
  fi
  group "tarnwick searches"
  add_runs tarnwick 65536 searches "${lims[@]}"
  group "tarnwick-classic searches, no learn.bin"
  add_runs classic 65536 searches "${lims[@]}"
  group "tarnwick-classic searches, with learn.bin"
  add_runs classic-learn 65536 searches "${lims[@]}"
  run_queue "$first"
}

case $mode in
  startup) startup_mode ;;
  lines) lines_mode ;;
  searches) searches_mode ;;
  all) startup_mode; lines_mode; searches_mode ;;
esac

total=0 failed=0
for ((g = 1; g <= groups; g++)); do
  total=$((total + queued[g])) failed=$((failed + queued[g]))
  for f in "$work/res/$g"/*; do
    [ -f "$f" ] || continue
    read -r _ v < "$f"
    if [ "$v" = ok ] || [ "$v" = exit1 ]; then failed=$((failed-1)); fi
  done
done
if [ "$failed" -eq 0 ]; then
  rm -rf "$work"
  echo "$total runs, none failed"
  exit 0
fi
rm -f "$work"/line-* "$work/startup"
echo "$total runs, $failed failed (their files are kept in $work)"
exit 1
