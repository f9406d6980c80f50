#!/bin/bash
# Peak memory and wall time of a whole text run (workbook included) at 10, 100 and 3,000
# pairs of 10,000-line files, side by side with GNU diff -r on the same folders and optionally
# with another build (BASE_BUILD_DIR, e.g. the previous commit's), all interleaved round by
# round; prints medians, the ratios new / diff -r and new / base, peak memory and minor page
# faults a pair, and the goals beside them.
# The machine's load is printed too.
# Usage: bench/textrun/scale.sh BUILD_DIR [BASE_BUILD_DIR] [ROUNDS] [PAIR_COUNTS] [LINES]
#   PAIR_COUNTS defaults to "10 100 3000"; both builds must have textrun_bench built (Release).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?BUILD_DIR}
base=${2:-}
rounds=${3:-3}
counts=${4:-10 100 3000}
lines=${5:-10000}

. "$here/../support/bench.sh"

goal() {  # peak-memory goal in MiB for a pair count, or "-"
  case $1 in 100) echo 60 ;; 3000) echo 100 ;; *) echo - ;; esac
}
fault_goal() {  # goal for minor page faults a pair, or "-"
  case $1 in 100) echo 100 ;; 3000) echo 50 ;; *) echo - ;; esac
}
time_goal() {  # goal for the ratio to diff -r, or "-"
  case $1 in 3000) echo 1.5 ;; *) echo - ;; esac
}

# Runs one build once; appends "seconds peak-MiB minor-faults" to $work/<tag>.
measure() {
  local tag=$1 bin=$2 data=$3
  rm -f "$work/$tag.xlsx"
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M %R' -o "$work/$tag.kb" "$bin/textrun_bench" "$data/src" "$data/com" "$work/$tag.xlsx" \
    >"$work/$tag.out" 2>"$work/$tag.err" || { echo "  $tag failed:"; tail -3 "$work/$tag.err"; echo "0 0 0" >>"$work/$tag"; return; }
  t1=$(date +%s%N)
  read -r kb faults <"$work/$tag.kb"
  echo "$(awk "BEGIN { printf \"%.2f\", ($t1 - $t0) / 1e9 }") $((kb / 1024)) $faults" >>"$work/$tag"
  echo "    $tag: $(tail -1 "$work/$tag" | awk -v p="${tag#*-}" '{ printf "%s s, peak %s MiB, %d minor faults a pair", $1, $2, $3 / p }'), load $(cut -d' ' -f1 /proc/loadavg)"
}

for pairs in $counts; do
  data="$work/data$pairs"
  python3 "$here/gen.py" "$data" "$pairs" "$lines"
  cat "$data"/src/* "$data"/com/* >/dev/null
  rm -f "$work"/new-$pairs "$work"/base-$pairs "$work"/diff-$pairs
  for ((i = 1; i <= rounds; ++i)); do
    echo "  $pairs pairs, round $i, load $(cut -d' ' -f1-3 /proc/loadavg)"
    measure new-$pairs "$build/bin" "$data"
    [ -n "$base" ] && measure base-$pairs "$base/bin" "$data"
    t0=$(date +%s%N)
    diff -r "$data/src" "$data/com" >/dev/null || true
    t1=$(date +%s%N)
    awk "BEGIN { printf \"%.2f\n\", ($t1 - $t0) / 1e9 }" >>"$work/diff-$pairs"
  done
  g=$(goal "$pairs")
  nt=$(cut -d' ' -f1 "$work/new-$pairs" | median); nm=$(cut -d' ' -f2 "$work/new-$pairs" | median)
  missed=""
  if [ "$g" != - ] && awk "BEGIN { exit !($nm > $g) }"; then missed=", MISSED"; fi
  dt=$(median <"$work/diff-$pairs")
  tg=$(time_goal "$pairs")
  ratio=$(awk "BEGIN { printf \"%.2f\", $nt / ($dt ? $dt : 1) }")
  tmissed=""
  if [ "$tg" != - ] && awk "BEGIN { exit !($ratio > $tg) }"; then tmissed=", MISSED"; fi
  nf=$(awk -v p="$pairs" '{ print $3 / p }' "$work/new-$pairs" | median)
  fg=$(fault_goal "$pairs")
  fmissed=""
  if [ "$fg" != - ] && awk "BEGIN { exit !($nf > $fg) }"; then fmissed=", MISSED"; fi
  line="$pairs pairs x $lines lines: new $nt s, peak $nm MiB (goal: peak <= $g MiB$missed), $nf minor faults a pair (goal: at most $fg$fmissed); diff -r $dt s, ratio $ratio (goal: at most $tg$tmissed)"
  if [ -n "$base" ]; then
    bt=$(cut -d' ' -f1 "$work/base-$pairs" | median); bm=$(cut -d' ' -f2 "$work/base-$pairs" | median)
    bf=$(awk -v p="$pairs" '{ print $3 / p }' "$work/base-$pairs" | median)
    line="$line; base $bt s, peak $bm MiB, $bf minor faults a pair; ratio new/base time $(awk "BEGIN { printf \"%.2f\", $nt / ($bt ? $bt : 1) }"), memory $(awk "BEGIN { printf \"%.2f\", $nm / ($bm ? $bm : 1) }")"
  fi
  echo "$line"
  rm -rf "$data"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
