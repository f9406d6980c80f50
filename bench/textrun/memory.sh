#!/bin/bash
# Peak memory of a whole text run (workbook included) on 1 and on 4 pairs of large files
# (1,000,000 lines each by default): the pairs matched ahead at once are bounded by the
# memory their files' sizes tell. Prints `/usr/bin/time -f '%M %R'` (peak KiB, minor page
# faults) and the wall time beside each run, the last count's peak over the first's (goal for
# 4 pairs against 1: at most 1.5) and the machine's load.
# Usage: bench/textrun/memory.sh [BUILD_DIR] [LINES] [PAIR_COUNTS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
lines=${2:-1000000}
counts=${3:-1 4}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target textrun_bench -j 3 >/dev/null

. "$here/../support/bench.sh"
echo "load: $(uptime)"
peaks=()
for pairs in $counts; do
  data="$work/data$pairs"
  python3 "$here/gen.py" "$data" "$pairs" "$lines"
  rm -f "$work/ours.xlsx"
  t0=$(date +%s%N)
  /usr/bin/time -f '%M %R' -o "$work/time" "$build/bin/textrun_bench" "$data/src" "$data/com" "$work/ours.xlsx" \
    >"$work/out" 2>"$work/err" || { cat "$work/err"; exit 1; }
  t1=$(date +%s%N)
  echo "$pairs pairs x $lines lines ($(du -sm "$data/src" | cut -f1) MB a side): $(tail -1 "$work/time") (peak KiB, minor faults), $(awk "BEGIN { printf \"%.1f\", ($t1 - $t0) / 1e9 }") s"
  peaks+=("$(cut -d' ' -f1 "$work/time" | tail -1)")
  rm -rf "$data"
done
echo "peak of the last count / the first: $(awk "BEGIN { printf \"%.2f\", ${peaks[-1]} / ${peaks[0]} }") (goal: at most 1.5)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
