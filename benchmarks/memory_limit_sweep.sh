#!/usr/bin/env bash
# Both programs under address-space limits ("ulimit -v"). A sound run ends
# with exit code 0, a "readyok" for every "isready" and a bestmove for every
# "go", or with exit code 1 after exactly one line on standard error naming
# what could not be had (a table, a thread). Anything else fails: a signal,
# "terminate called", a sanitizer report, exit code 1 with no line or
# several, exit code 0 with an "isready" or a "go" unanswered, a run still
# going after two minutes.
#
#   benchmarks/memory_limit_sweep.sh BUILD_DIR [startup|lines|searches|first-search|line-search|all] [LIMIT_MB ...]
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
#   first-search
#             the first search of a session, where its tables and threads
#             meet the limit, the caller's stack limit: "uci", "isready", "go
#             depth 1", "isready", "quit"; and "uci", "isready", the thread
#             count set to the most the program allows (8 for tarnwick, 4 for
#             tarnwick-classic), "isready", "go depth 3", "isready", "quit".
#             A coarse pass in 1 MB steps from the lowest limit the loader
#             maps the program at to 300 MB finds, for each session, the
#             lowest limit at which its first "isready" is answered and the
#             lowest from which it plays whole ("ok" with no "info string"
#             line: every table and thread it asked for) at every higher
#             limit; both are printed, then a fine pass runs in 64 KB steps
#             from 12 MB below the first (not below the loader's limit) to 32
#             MB above the second. Limits given replace the fine pass's, and
#             no coarse pass runs.
#   line-search
#             "uci", "isready", an opening position (Two Knights, 4.O-O Bc5),
#             a long line, "isready", "go depth 5", "isready", "quit", the
#             caller's stack limit, 120 to 200 MB in steps of 512 KB. The
#             long line is none, an unknown command or "position fen" with
#             one long token, 1 MB or 10 MB as in the lines. A session with a
#             line that does not play at a limit at which the same session
#             without the line played 1 MB lower fails with KEPT: the line
#             kept memory for the rest of the session. The lowest limit from
#             which each session plays at every higher limit is printed after
#             the summaries.
# LIMIT_MB (whole or decimal MB) replace the limits of the modes run; limits
# alone, without a mode, run the searches as before the modes were added.
# Each run has its own directory holding kpk.bin only (no learn.bin unless
# the run gives it one). Runs go in parallel, as many at a time as JOBS in
# the environment says (default: the number of cores).
#
# Printed per program and stack setting (startup), line kind and size (lines),
# program (searches), program and session (first-search; its coarse pass in
# a line each) or program and line (line-search): the number of runs and
# failures, the limits at which each outcome came ("ok", "exit1", or a
# failure: ABORT, UNANSWERED, NOBESTMOVE, TIMEOUT, KEPT) as ranges in MB (a
# range joins limits next to each other among those tried), each exit-code-1
# message and each "info string" line once with the limits at which it came,
# and every failed run in full with its directory, which is then kept (a run
# failing only with KEPT has no directory left); then the time the mode
# took. The last line counts the runs and the failures; the exit code is 1
# when a run failed, 2 for a wrong command line.
#
# Address-space use differs between builds; a sanitizer build reserves far
# more than any of these limits.

# The functions of a run are called through xargs.
# shellcheck disable=SC2317
set -u

usage() {
  echo "usage: $0 BUILD_DIR [startup|lines|searches|first-search|line-search|all] [LIMIT_MB ...]" >&2
  exit 2
}
if [ $# -lt 1 ] || [ ! -d "$1" ]; then usage; fi
build=$(cd "$1" && pwd); shift
mode=all
case ${1-} in
  startup|lines|searches|first-search|line-search|all) mode=$1; shift ;;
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
first_session() {  # PROGRAM first-depth1|first-threads: a first search's input
  echo uci; echo isready
  if [ "$2" = first-threads ]; then
    if [ "$1" = tarnwick ]; then echo "setoption name Threads value 8"
    else echo "setoption name Number of threads value 4"
    fi
    echo isready; echo "go depth 3"
  else
    echo "go depth 1"
  fi
  wait_bm 1
  echo isready; echo quit
}
line_session() {  # NAME: a search after a line; the input up to "go" is in $work/NAME
  cat "$work/$1"
  wait_bm 1
  echo isready; echo quit
}
limited() {  # STACK_KB|default LIMIT_KB PROGRAM: execs PROGRAM under the limits and
  # a time limit, its process id in the file "pid"; call it in a subshell
  if [ "$1" != default ]; then ulimit -s "$1" || exit 125; fi
  ulimit -v "$2" || exit 125
  echo "$BASHPID" > pid
  exec timeout -k 10 "$timeout_s" "$3"
}
# One run: G I PROGRAM STACK INPUT LIMIT_KB, with PROGRAM tarnwick, classic or
# classic-learn, STACK a size in KB or "default", INPUT "startup", "searches",
# "first-depth1", "first-threads", or the name of a line file (line-*) or of
# the start of a search after a line (search-*) in $work. It runs in
# $work/run/G.I. Its result goes to $work/res/G/I: the limit and the verdict,
# then "R" the counts of readyok and bestmove, "E" the exit-code-1 message,
# "I" the info strings, "N" other notes, "D" the details of a failed run. The
# directory of a sound run is added to $sound.
one_run() {
  local g=$1 i=$2 who=$3 stack=$4 input=$5 kb=$6
  local prog=$build/tarnwick-classic dir=$work/run/$g.$i res=$work/res/$g/$i
  [ "$who" = tarnwick ] && prog=$build/tarnwick
  cd "$dir" || return
  local out=$dir/out err=$dir/err rc sent=2 gos=0 opt
  case $input in
    searches)
      opt="Number of threads"
      [ "$who" = tarnwick ] && opt=Threads
      [ "$who" = classic-learn ] && head -c 524288 /dev/urandom > learn.bin
      : > "$out"
      { session "$opt" | limited "$stack" "$kb" "$prog" > "$out" 2> "$err"; rc=${PIPESTATUS[1]}; } 2> /dev/null
      sent=5 gos=4 ;;
    first-*)
      : > "$out"
      { first_session "$who" "$input" | limited "$stack" "$kb" "$prog" > "$out" 2> "$err"; rc=${PIPESTATUS[1]}; } 2> /dev/null
      sent=2 gos=1
      [ "$input" = first-threads ] && sent=3 ;;
    search-*)
      # cut writes each line at once: the session waits for the bestmove.
      : > "$out"
      { line_session "$input" | limited "$stack" "$kb" "$prog" 2> "$err" | stdbuf -oL cut -c1-300 > "$out"; rc=${PIPESTATUS[1]}; } 2> /dev/null
      sent=3 gos=1 ;;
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
    elif [ "$gos" -gt 0 ] && [ "$bm" -ne "$gos" ]; then v=NOBESTMOVE
    else v=ok
    fi
  elif [ "$rc" -eq 1 ] && [ "${#e[@]}" -eq 1 ]; then v=exit1
  else v=ABORT
  fi
  {
    echo "$kb $v"
    echo "R $ready $bm"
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
export -f wait_bm session first_session line_session limited one_run one_runs

# Prints a group's summary from its results, in the order of the limits;
# "brief" puts the outcomes on the first line and leaves out the messages.
summary() {  # G [brief]
  awk -v brief="${2-}" '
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
      if (($2 != "ok" && $2 != "exit1") || $3 == "KEPT") failed++
      add("V " $2)
      if ($3 == "KEPT") add("V KEPT")
      next
    }
    /^[EIN] / { add($0); next }
    /^D / { detail[++nd] = substr($0, 3) }
    END {
      if (brief != "") {
        printf "%d runs, %d failed", n, failed
        for (k = 1; k <= nk; k++) if (order[k] ~ /^V /) printf "; %s %s", substr(order[k], 3), at(order[k])
        printf "\n"
        for (k = 1; k <= nd; k++) print "  " detail[k]
        exit
      }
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
run_all() {  # runs the queued runs
  : >> "$work/queue"
  xargs -P "$jobs" -L 10 bash -c 'one_runs "$@"' one_runs < "$work/queue"
  rm -f "$work/queue"
}
summaries() {  # FIRST_GROUP [brief]: prints the summaries of the groups from
  # FIRST_GROUP on
  local g n
  for ((g = $1; g <= groups; g++)); do
    printf '%s: ' "${names[g]}"
    summary "$g" "${2-}"
    n=$(find "$work/res/$g" -type f | wc -l)
    [ "$n" -eq "${queued[g]}" ] || echo "  FAILED: $((queued[g] - n)) runs left no result"
  done
}
run_queue() {  # FIRST_GROUP: runs the queued runs and prints the summaries of
  # the groups from FIRST_GROUP on
  local start=$SECONDS
  run_all
  summaries "$1"
  echo "($((SECONDS - start)) s)"
  echo
}

mb() {  # KB: in MB, as the summaries print it
  awk -v k="$1" 'BEGIN { printf "%g", k / 1024 }'
}
past_startup() {  # G: the lowest limit (KB) at which a run of group G had its
  # first "isready" answered, none if no run had
  awk 'FNR == 1 { kb = $1 } /^R / && $2 > 0 { print kb }' "$work/res/$1"/* | sort -n | head -n 1
}
plays_from() {  # G [whole]: the lowest limit (KB) from which every run of
  # group G played ("ok"; with "whole", also with no "info string" line: every
  # table and thread it asked for), none if the run at the highest limit did not
  awk -v whole="${2-}" '
    FNR == 1 { if (kb != "") print kb, v; kb = $1; v = $2 }
    whole != "" && /^I / { v = "said" }
    END { if (kb != "") print kb, v }' "$work/res/$1"/* | sort -n |
    awk '$2 == "ok" { if (from == "") from = $1; next } { from = "" } END { print from }'
}

kb_range() {  # FROM_KB TO_KB STEP_KB: the limits, TO_KB last even off the step
  seq "$1" "$3" "$2"
  [ $(( ($2 - $1) % $3 )) -eq 0 ] || echo "$2"
}

loader_low() {  # PROGRAM STACK: the lowest limit in MB, from 8 to 300, at which
  # the dynamic loader maps PROGRAM and its libraries; none if it cannot
  local mb
  for ((mb = 8; mb <= 300; mb++)); do
    if ( [ "$2" = default ] || ulimit -s "$2"; ulimit -v $((mb*1024)); LD_TRACE_LOADED_OBJECTS=1 "$1" > /dev/null 2>&1 ) 2> /dev/null; then
      echo "$mb"; return
    fi
  done
}

startup_mode() {
  echo "== startup: \"isready\", \"quit\"; default stack limit $default_stack KB, then 65536 KB"
  printf 'isready\nquit\n' > "$work/startup"
  local first=$((groups+1)) who prog stack low lims kb what
  for who in tarnwick classic; do
    prog=$build/tarnwick-classic
    [ "$who" = tarnwick ] && prog=$build/tarnwick
    for stack in default 65536; do
      low=$(loader_low "$prog" "$stack")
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

long_line() {  # MB KIND: prints a line of KIND, MB MB long not counting its newline
  local size=$(($1 * 1048576)) pre="" post=""
  case $2 in
    fen) pre="position fen " ;;
    optname) pre="setoption name " post=" value 1" ;;
    bookfile) pre="setoption name Book File value " ;;
    moves) pre="position startpos moves " ;;
  esac
  printf '%s' "$pre"
  if [ "$2" = moves ]; then
    yes 'g1f3 g8f6 f3g1 f6g8' | tr '\n' ' ' | head -c $(( (size - ${#pre} + 1) / 5 * 5 - 1 ))
  else
    head -c $((size - ${#pre} - ${#post})) /dev/zero | tr '\0' a
  fi
  printf '%s\n' "$post"
}
line_file() {  # NAME MB KIND: writes the session with a long line of KIND
  { printf 'uci\nisready\n'; long_line "$2" "$3"; printf 'isready\nquit\n'; } > "$work/$1"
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

first_search_mode() {
  echo "== first-search: \"go depth 1\", or the most threads and \"go depth 3\", as a session's first search; default stack limit $default_stack KB"
  local start=$SECONDS first=$((groups+1)) who prog input low lims kb k past plays lo hi
  local -a whos=() inputs=() lows=() coarse=()
  declare -A what=([first-depth1]="go depth 1" [first-threads]="most threads, go depth 3")
  for who in tarnwick classic; do
    prog=$build/tarnwick-classic
    [ "$who" = tarnwick ] && prog=$build/tarnwick
    low=$(loader_low "$prog" default)
    if [ -z "$low" ]; then
      echo "${prog##*/}: the loader cannot map it below 300 MB; no runs"
      continue
    fi
    echo "${prog##*/}: the loader maps it from $low MB"
    for kb in "${given_kb[@]}"; do
      [ "$kb" -ge $((low*1024)) ] || echo "  ($(mb "$kb") MB skipped: below $low MB)"
    done
    for input in first-depth1 first-threads; do
      whos+=("$who") inputs+=("$input") lows+=("$low")
      [ ${#given_kb[@]} -eq 0 ] || continue
      group "${prog##*/} first search, ${what[$input]}, 1 MB steps"
      coarse+=("$groups")
      mapfile -t lims < <(kb_range $((low*1024)) $((300*1024)) 1024)
      add_runs "$who" default "$input" "${lims[@]}"
    done
  done
  if [ ${#given_kb[@]} -eq 0 ]; then
    run_all
    summaries "$first" brief
  fi
  first=$((groups+1))
  for ((k = 0; k < ${#whos[@]}; k++)); do
    who=${whos[k]} input=${inputs[k]} low=$((lows[k]*1024))
    prog=tarnwick-classic
    [ "$who" = tarnwick ] && prog=tarnwick
    lims=()
    if [ ${#given_kb[@]} -eq 0 ]; then
      past=$(past_startup "${coarse[k]}") plays=$(plays_from "${coarse[k]}" whole)
      if [ -z "$past" ]; then
        echo "$prog, ${what[$input]}: no \"isready\" answered up to 300 MB; no fine pass"
        continue
      fi
      lo=$((past - 12*1024)) hi=$((${plays:-$((300*1024))} + 32*1024))
      [ "$lo" -ge "$low" ] || lo=$low
      if [ -n "$plays" ]; then
        echo "$prog, ${what[$input]}: past start-up from $(mb "$past") MB, plays whole from $(mb "$plays") MB; fine pass $(mb "$lo") to $(mb "$hi") MB"
      else
        echo "$prog, ${what[$input]}: past start-up from $(mb "$past") MB, does not play whole at 300 MB; fine pass $(mb "$lo") to $(mb "$hi") MB"
      fi
      mapfile -t lims < <(kb_range "$lo" "$hi" 64)
    else
      for kb in "${given_kb[@]}"; do
        [ "$kb" -lt "$low" ] || lims+=("$kb")
      done
    fi
    [ ${#lims[@]} -gt 0 ] || continue
    group "$prog first search, ${what[$input]}"
    add_runs "$who" default "$input" "${lims[@]}"
  done
  run_all
  summaries "$first"
  echo "($((SECONDS - start)) s)"
  echo
}

mark_kept() {  # NO_LINE_GROUP GROUP: marks KEPT each run of GROUP that did not
  # play at a limit 1 MB above one at which NO_LINE_GROUP played
  local f d
  while IFS=$'\t' read -r f d; do
    sed -i '1s/$/ KEPT/' "$f"
    echo "D $d" >> "$f"
  done < <(awk -v d="$work/res/$1/" '
    function mb(kb) { return sprintf("%g", kb / 1024) }
    FNR == 1 && index(FILENAME, d) == 1 { played[$1] = $2 == "ok"; next }
    FNR == 1 && $2 != "ok" && played[$1 - 1024] {
      printf "%s\tKEPT at %s MB: %s, while without the line it played at %s MB\n", FILENAME, mb($1), $2, mb($1 - 1024)
    }' "$work/res/$1"/* "$work/res/$2"/*)
}

line_search_mode() {
  echo "== line-search: a position, a long line or none, \"isready\", \"go depth 5\"; default stack limit $default_stack KB"
  local start=$SECONDS first=$((groups+1)) who prog kind size lims g nl
  local -a without=() with=()
  if [ ${#given_kb[@]} -eq 0 ]; then
    mapfile -t lims < <(kb_range $((120*1024)) $((200*1024)) 512)
  else
    lims=("${given_kb[@]}")
  fi
  declare -A what=([unknown]="unknown command" [fen]="position fen")
  for kind in none unknown-1 unknown-10 fen-1 fen-10; do
    {
      printf 'uci\nisready\nposition fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4 moves e1g1 f8c5\n'
      [ "$kind" = none ] || long_line "${kind#*-}" "${kind%-*}"
      printf 'isready\ngo depth 5\n'
    } > "$work/search-$kind"
  done
  for who in tarnwick classic; do
    prog=tarnwick-classic
    [ "$who" = tarnwick ] && prog=tarnwick
    group "$prog, search after no line"
    add_runs "$who" default search-none "${lims[@]}"
    nl=$groups
    for kind in unknown fen; do
      for size in 1 10; do
        group "$prog, search after a $size MB line, ${what[$kind]}"
        add_runs "$who" default "search-$kind-$size" "${lims[@]}"
        without+=("$nl") with+=("$groups")
      done
    done
  done
  run_all
  for ((g = 0; g < ${#with[@]}; g++)); do mark_kept "${without[g]}" "${with[g]}"; done
  summaries "$first"
  for ((g = first; g <= groups; g++)); do
    size=$(plays_from "$g")
    if [ -n "$size" ]; then echo "${names[g]}: plays from $(mb "$size") MB"
    else echo "${names[g]}: does not play at the highest limit"
    fi
  done
  echo "($((SECONDS - start)) s)"
  echo
}

case $mode in
  startup) startup_mode ;;
  lines) lines_mode ;;
  searches) searches_mode ;;
  first-search) first_search_mode ;;
  line-search) line_search_mode ;;
  all) startup_mode; lines_mode; searches_mode; first_search_mode; line_search_mode ;;
esac

total=0 failed=0
for ((g = 1; g <= groups; g++)); do
  total=$((total + queued[g])) failed=$((failed + queued[g]))
  for f in "$work/res/$g"/*; do
    [ -f "$f" ] || continue
    read -r _ v kept < "$f"
    if { [ "$v" = ok ] || [ "$v" = exit1 ]; } && [ -z "$kept" ]; then failed=$((failed-1)); fi
  done
done
if [ "$failed" -eq 0 ]; then
  rm -rf "$work"
  echo "$total runs, none failed"
  exit 0
fi
rm -f "$work"/line-* "$work"/search-* "$work/startup"
echo "$total runs, $failed failed (their files are kept in $work)"
exit 1
